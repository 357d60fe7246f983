#include "support/fuzz_seeds.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A run with every package the tests need installed (scripts/test says so with SNIPWELL_NO_SKIPS)
// has no reason to skip: there a skip would hide a fault behind a passing run.
class SkipsFail : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (test.result()->Skipped())
            skipped.push_back(std::string(test.test_suite_name()) + "." + test.name());
    }

    std::vector<std::string> skipped;
};

bool skipsFail()
{
    const char* value = std::getenv("SNIPWELL_NO_SKIPS");
    return value && *value && std::string(value) != "0";
}

// Several runs of one suite go side by side (the shards, the sanitized build, other checkouts on
// the machine), and some tests write fixed names into the temporary folder: each process gets a
// folder of its own, which the stand-in and Qt both take from TMPDIR.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder()
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "snipwell-tests-XXXXXX").string();
        if (error || !::mkdtemp(pattern.data()))
            return;
        // Open to every user like the folder it stands for, for the tests that act as another user.
        ::chmod(pattern.c_str(), 01777);
        m_path = pattern;
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~PrivateTemporaryFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::string m_path;
};

} // namespace

// The stand-in draws text and decodes pictures through Qt, which wants one application object for
// the whole run; the tests themselves never touch it. Started with --write-seeds, the binary
// writes the fuzz targets' seeds instead of running the tests.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateTemporaryFolder temporaryFolder;
    QApplication application(argc, argv);
    int status = 0;
    if (fuzzseeds::writeIfAsked(argc, argv, status))
        return status;
    SkipsFail* skips = nullptr;
    if (skipsFail()) {
        skips = new SkipsFail;   // the listener list owns it
        ::testing::UnitTest::GetInstance()->listeners().Append(skips);
    }
    status = RUN_ALL_TESTS();
    if (skips && !skips->skipped.empty()) {
        std::cerr << "SNIPWELL_NO_SKIPS is set, and these tests skipped:\n";
        for (const std::string& name : skips->skipped)
            std::cerr << "  " << name << "\n";
        return 1;
    }
    return status;
}
