#include "support/fuzz_seeds.h"

#include <QApplication>
#include <gtest/gtest.h>

// The stand-in draws text and decodes pictures through Qt, which wants one application object for
// the whole run; the tests themselves never touch it. Started with --write-seeds, the binary
// writes the fuzz targets' seeds instead of running the tests.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    int status = 0;
    if (fuzzseeds::writeIfAsked(argc, argv, status))
        return status;
    return RUN_ALL_TESTS();
}
