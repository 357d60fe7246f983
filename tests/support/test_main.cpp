#include <QApplication>
#include <gtest/gtest.h>

// The stand-in draws text and decodes pictures through Qt, which wants one application object for
// the whole run; the tests themselves never touch it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
