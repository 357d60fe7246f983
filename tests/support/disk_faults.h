#pragma once
// The disk faults every file writer is driven through. Under each fault a writer must report
// failure and leave the file it would replace as it was: the same bytes, the same permission
// bits, and nothing else new in its folder. On a sound disk the new file replaces the old one
// whole and keeps its permission bits.

#include "platform/environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace diskfaults {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct FaultCase {
    const char* name;
    // The faults, given how many write calls the writer makes on a sound disk.
    std::function<winstub::DiskFaults(int writes)> faults;
};

inline const std::vector<FaultCase>& faultCases()
{
    static const std::vector<FaultCase> cases = {
        {"the first write fails", [](int) { return winstub::DiskFaults{.failingWrite = 1}; }},
        {"the last write fails", [](int writes) { return winstub::DiskFaults{.failingWrite = writes}; }},
        {"the flush fails", [](int) { return winstub::DiskFaults{.flushFails = true}; }},
        {"the close fails", [](int) { return winstub::DiskFaults{.closeFails = true}; }},
        {"the rename fails", [](int) { return winstub::DiskFaults{.renameFails = true}; }},
    };
    return cases;
}

inline Bytes readBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

inline mode_t permissionBits(const fs::path& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

// Bits no new file gets by default, so that keeping them shows.
constexpr mode_t oldFileMode = 0640;

// A folder holding only the file a writer replaces.
class ReplacedFile {
public:
    explicit ReplacedFile(const fs::path& folder)
        : m_folder(folder)
    {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        reset();
    }
    ~ReplacedFile()
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string path() const { return (m_folder / "target").string(); }

    void reset() const
    {
        std::ofstream(path(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(oldBytes.data()),
                                                                       std::streamsize(oldBytes.size()));
        ::chmod(path().c_str(), oldFileMode);
    }

    // The old bytes and bits, and nothing else in the folder.
    void expectUntouched(const std::string& why) const
    {
        EXPECT_EQ(readBytes(path()), oldBytes) << why;
        EXPECT_EQ(permissionBits(path()), oldFileMode) << why;
        EXPECT_EQ(folderEntries(m_folder), std::vector<std::string>{"target"}) << why;
    }

    const Bytes oldBytes = {'o', 'l', 'd', 0, 0xFF, 'f', 'i', 'l', 'e'};

private:
    fs::path m_folder;
};

using Writer = std::function<bool(const std::string& target)>;
using WrittenCheck = std::function<void(const Bytes& written)>;

// Runs write on a sound disk (the new file replaces the old one, and checkWritten looks at it),
// then under every fault case.
inline void expectWholeOrNothing(const fs::path& folder, const std::string& writerName, const Writer& write,
                                 const WrittenCheck& checkWritten)
{
    SCOPED_TRACE(writerName);
    const ReplacedFile file(folder);
    int writes = 0;
    {
        winstub::ScopedProfile sound;
        sound->disk = winstub::DiskFaults{.failingWrite = INT_MAX};
        ASSERT_TRUE(write(file.path()));
        writes = sound->disk.writesCounted;
    }
    ASSERT_GT(writes, 0);
    const Bytes written = readBytes(file.path());
    EXPECT_NE(written, file.oldBytes);
    checkWritten(written);
    EXPECT_EQ(permissionBits(file.path()), oldFileMode);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"target"});

    for (const FaultCase& fault : faultCases()) {
        file.reset();
        winstub::ScopedProfile failing;
        failing->disk = fault.faults(writes);
        EXPECT_FALSE(write(file.path())) << fault.name;
        if (failing->disk.failingWrite > 0) {
            EXPECT_GE(failing->disk.writesCounted, failing->disk.failingWrite) << fault.name << ": never reached";
        }
        file.expectUntouched(fault.name);
    }
}

} // namespace diskfaults
