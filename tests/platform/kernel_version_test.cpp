/*
 * Checks GetVersionExA against each version preset selected through ScopedProfile. Every preset
 * fills the short record with its platform, version and service pack text, while only NT4 SP6 and
 * later fill the extended record. Unknown record sizes and a null pointer are refused, and the
 * last error is kept separately for each thread.
 */
#include "platform/environment.h"
#include "platform/kernel_version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace winstub;

namespace {

struct VersionRow {
    const char* name;
    VersionProfile profile;
    DWORD platformId;
    DWORD major;
    DWORD minor;
    bool extended;
    WORD servicePack;   // as the extended record reports it
    const char* servicePackText;
};

} // namespace

// The image surface derives its capability flags from these answers, falling back to the short
// record where the extended one is refused.
TEST(GetVersionExA, AnswersEachPresetWithTheRecordItSupports)
{
    const VersionRow rows[] = {
        {"95", presets::windows95(), 1, 4, 0, false, 0, ""},
        {"98", presets::windows98(), 1, 4, 10, false, 0, ""},
        {"ME", presets::windowsME(), 1, 4, 90, false, 0, ""},
        {"NT4 SP5", presets::nt4sp5(), 2, 4, 0, false, 0, "Service Pack 5"},
        {"NT4 SP6", presets::nt4sp6(), 2, 4, 0, true, 6, "Service Pack 6"},
        {"2000", presets::windows2000(), 2, 5, 0, true, 4, "Service Pack 4"},
        {"current", presets::currentNT(), 2, 10, 0, true, 0, ""},
    };
    for (const VersionRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedProfile profile(row.profile);

        OSVERSIONINFOEXA extended;
        EXPECT_EQ(GetVersionExA(&extended), row.extended ? TRUE : FALSE);
        if (row.extended) {
            EXPECT_EQ(extended.dwPlatformId, row.platformId);
            EXPECT_EQ(extended.dwMajorVersion, row.major);
            EXPECT_EQ(extended.dwMinorVersion, row.minor);
            EXPECT_EQ(extended.wServicePackMajor, row.servicePack);
        }

        OSVERSIONINFOA basic;
        // Filled with 'x' so EXPECT_STREQ proves the call writes a terminated string, which is
        // empty where the preset has no service pack.
        std::memset(basic.szCSDVersion, 'x', sizeof basic.szCSDVersion);
        ASSERT_EQ(GetVersionExA(&basic), TRUE);
        // The call fills in the short record's size, 148 bytes.
        EXPECT_EQ(basic.dwOSVersionInfoSize, 148u);
        EXPECT_EQ(basic.dwPlatformId, row.platformId);
        EXPECT_EQ(basic.dwMajorVersion, row.major);
        EXPECT_EQ(basic.dwMinorVersion, row.minor);
        EXPECT_STREQ(basic.szCSDVersion, row.servicePackText);
    }
}

TEST(GetVersionExA, RefusesUnknownRecordSizes)
{
    // The first DWORD, 100, is taken as the record size and matches neither record.
    DWORD record[40] = {100};
    EXPECT_EQ(GetVersionExA(record), FALSE);
    EXPECT_EQ(GetVersionExA(nullptr), FALSE);
}

TEST(LastError, IsKeptPerThread)
{
    SetLastError(1234);
    DWORD seenByOtherThread = 1;
    // A new thread starts with its own last error of 0 and cannot see 1234.
    std::thread([&] { seenByOtherThread = GetLastError(); }).join();
    EXPECT_EQ(seenByOtherThread, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}
