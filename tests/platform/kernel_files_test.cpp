/*
 * Exercises the Windows-style file calls on a POSIX filesystem: creation dispositions, attributes
 * and read-only refusals, code page 936 narrow names, reads and seeks, stale handles, replacement
 * files that reach their target only on commit, symbolic links, ownership under a second user, and
 * a simulated full disk. The KernelFiles fixture gives each test a fresh directory from mkdtemp.
 * On teardown it gives write permission back to that directory and everything in it, then removes
 * the tree. Tests that check an error first set the last error to a sentinel, so each check proves
 * that the call under test set it.
 */
#include "platform/environment.h"
#include "platform/kernel_files.h"
#include "platform/replacement_files.h"
#include "platform/kernel_version.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace winstub;
namespace fs = std::filesystem;

namespace {

// No call sets this value: preset before a call whose error is checked, it makes a call that
// leaves the last error alone fail the check instead of passing on an earlier call's error.
constexpr DWORD untouchedError = 0xE000CAFE;

class KernelFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable string
        // passed through data(); a null return means no directory was made and the test stops
        // here.
        std::string pattern = (fs::temp_directory_path() / "snipwell-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overloads report into ignored instead of throwing. Write bits that a test
        // took away (read-only files, chmod) are added back so remove_all is not stopped partway.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(m_dir, ignored))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(m_dir, ignored);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    static void writeBytes(const std::string& file, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of this statement, so the bytes
        // are on disk before the next call.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string readBytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        // Reads to end of file; a missing file yields an empty string rather than an error.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The calls the image library makes to open a file for reading or writing.
    static FileHandle openForReading(const std::string& name)
    {
        return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0xA7, 0);
    }
    static FileHandle openForWriting(const std::string& name)
    {
        // The file's present attributes are passed on to CREATE_ALWAYS, so a read-only file asks
        // to be recreated read-only and is refused; a missing file gets FILE_ATTRIBUTE_NORMAL.
        DWORD attributes = GetFileAttributesW(name);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            attributes = FILE_ATTRIBUTE_NORMAL;
        return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           attributes, 0);
    }

    fs::path m_dir;
};

// True only when WriteFile succeeds and every byte went out; a short write counts as a failure.
bool writeText(FileHandle file, const std::string& text)
{
    DWORD written = 0;
    return WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) == TRUE
        && written == text.size();
}

} // namespace

TEST_F(KernelFiles, WritingCreatesAMissingFileAndTruncatesAnExistingOne)
{
    const std::string name = path("out.bin");
    // The file does not exist yet, so this open creates it.
    FileHandle file = openForWriting(name);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeText(file, "hello"));
    EXPECT_EQ(CloseHandle(file), TRUE);
    EXPECT_EQ(readBytes(name), "hello");
    EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_NORMAL);

    // Ten bytes on disk make truncation visible: if CREATE_ALWAYS kept them, the later "ab" would
    // read back as "ab23456789".
    writeBytes(name, "0123456789");
    SetLastError(untouchedError);
    file = openForWriting(name);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS on an existing file succeeds yet sets ERROR_ALREADY_EXISTS, and the sentinel
    // shows that this open set it.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    EXPECT_TRUE(writeText(file, "ab"));
    CloseHandle(file);
    EXPECT_EQ(readBytes(name), "ab");
}

TEST_F(KernelFiles, ReadOnlyFilesRefuseWritingAndDeletionUntilMadeNormal)
{
    const std::string name = path("locked.bin");
    writeBytes(name, "keep");
    ASSERT_EQ(SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY), TRUE);
    EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_READONLY);

    SetLastError(untouchedError);
    // openForWriting passes on the read-only attribute, and the refusal leaves the contents as
    // they were.
    EXPECT_EQ(openForWriting(name), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    SetLastError(untouchedError);
    EXPECT_EQ(DeleteFileW(name), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readBytes(name), "keep");

    // A read-only file still grants read access.
    const FileHandle reader = openForReading(name);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    // What DeleteFileForced does: normal attributes first, then delete.
    ASSERT_EQ(SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL), TRUE);
    EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(DeleteFileW(name), TRUE);
    SetLastError(untouchedError);
    // After deletion the name has no attributes, and the error says that the file, not its folder,
    // is missing.
    EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(KernelFiles, FoldersExistButNeitherOpenNorDelete)
{
    const std::string folder = path("TmpPho");
    fs::create_directory(folder);
    // Masked, since a folder may carry other attribute bits besides FILE_ATTRIBUTE_DIRECTORY.
    EXPECT_EQ(GetFileAttributesW(folder) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(openForReading(folder), INVALID_HANDLE_VALUE);
    EXPECT_EQ(openForWriting(folder), INVALID_HANDLE_VALUE);
    EXPECT_EQ(DeleteFileW(folder), FALSE);
    EXPECT_TRUE(fs::is_directory(folder));

    EXPECT_EQ(GetFileAttributesW(""), INVALID_FILE_ATTRIBUTES);
    SetLastError(untouchedError);
    // A missing file in an existing folder and a file under a missing folder give different
    // errors: FILE_NOT_FOUND here, PATH_NOT_FOUND below.
    EXPECT_EQ(openForReading(path("missing")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(untouchedError);
    EXPECT_EQ(openForReading(path("no-folder/missing")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(KernelFiles, NarrowNamesAreCodePage936AndBackslashesSeparate)
{
    fs::create_directory(path("sub"));
    // "证照.bin" in code page 936; it must land on disk under its UTF-8 name.
    const std::string narrow = path("sub") + "\\\xD6\xA4\xD5\xD5.bin";
    // The same name spelled with a forward slash and in UTF-8, as the filesystem sees it; u8path
    // below reads these bytes as UTF-8.
    const std::string utf8 = path("sub") + "/\xE8\xAF\x81\xE7\x85\xA7.bin";

    const FileHandle file = CreateFileA(narrow, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeText(file, "photo"));
    CloseHandle(file);

    EXPECT_TRUE(fs::exists(fs::u8path(utf8)));
    EXPECT_EQ(readBytes(utf8), "photo");
    EXPECT_EQ(GetFileAttributesA(narrow), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(utf8), FILE_ATTRIBUTE_NORMAL);
    // Deleting by the narrow name removes the UTF-8 file, so the conversion applies to deletion as
    // well as to creation.
    EXPECT_EQ(DeleteFileA(narrow), TRUE);
    EXPECT_FALSE(fs::exists(fs::u8path(utf8)));

    // A lead byte without its trail byte names no file.
    EXPECT_EQ(GetFileAttributesA(path("\xD6")), INVALID_FILE_ATTRIBUTES);
}

TEST_F(KernelFiles, ShortReadsSucceedAndLeaveTheRestOfTheBuffer)
{
    const std::string name = path("ten.bin");
    writeBytes(name, "0123456789");
    const FileHandle file = openForReading(name);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    // Preset to 99 so the check proves that GetFileSize writes zero into the high part for a small
    // file.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);

    // The buffer is zeroed and the count preset, so the loop below can show that the six bytes
    // past the file's end are left untouched.
    char buffer[16] = {};
    DWORD read = 99;
    EXPECT_EQ(ReadFile(file, buffer, sizeof buffer, &read, nullptr), TRUE);
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    for (size_t i = 10; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 0) << "byte " << i;
    // At end of file a read still succeeds and reports zero bytes.
    EXPECT_EQ(ReadFile(file, buffer, sizeof buffer, &read, nullptr), TRUE);
    EXPECT_EQ(read, 0u);

    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_EQ(ReadFile(file, buffer, 2, &read, nullptr), TRUE);
    EXPECT_EQ(std::string(buffer, 2), "45");
    // FILE_END counts from the size: 10 - 3 = 7.
    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
    SetLastError(untouchedError);
    // From position 7, moving back 8 would reach -1, so the seek fails with
    // INVALID_SET_FILE_POINTER and ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(file, -8, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

    // A handle opened for reading does not write.
    SetLastError(untouchedError);
    EXPECT_FALSE(writeText(file, "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CloseHandle(file), TRUE);
}

TEST_F(KernelFiles, ClosedAndForeignHandlesFail)
{
    const std::string name = path("once.bin");
    writeBytes(name, "x");
    const FileHandle file = openForReading(name);
    ASSERT_EQ(CloseHandle(file), TRUE);

    char byte = 0;
    // read is preset to 7, so each failed ReadFile must be seen to reset the count to zero.
    DWORD read = 7;
    // Four handles that name no open file: one already closed, INVALID_HANDLE_VALUE, zero and a
    // large arbitrary value. For the closed one, a second CloseHandle must fail too.
    for (FileHandle bad : {file, INVALID_HANDLE_VALUE, FileHandle(0), FileHandle(1) << 40}) {
        SetLastError(untouchedError);
        EXPECT_EQ(ReadFile(bad, &byte, 1, &read, nullptr), FALSE);
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(CloseHandle(bad), FALSE);
    }
}

TEST_F(KernelFiles, DispositionsFollowThePlatform)
{
    const std::string name = path("d.bin");
    // OPEN_EXISTING does not create, so the file stays missing and CREATE_NEW below can make it.
    EXPECT_EQ(CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0), INVALID_HANDLE_VALUE);
    FileHandle file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeText(file, "abc"));
    CloseHandle(file);
    SetLastError(untouchedError);
    EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0), INVALID_HANDLE_VALUE);
    // A second CREATE_NEW fails with ERROR_FILE_EXISTS, not the ERROR_ALREADY_EXISTS that
    // succeeding dispositions report.
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    SetLastError(untouchedError);
    file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // OPEN_ALWAYS on an existing file succeeds, reports ERROR_ALREADY_EXISTS and keeps the three
    // bytes instead of truncating them.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(file, nullptr), 3u);
    CloseHandle(file);
    SetLastError(untouchedError);
    // A disposition value outside the known set is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(CreateFileW(name, GENERIC_READ, 0, nullptr, 77, 0, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

namespace {

// Sorted so tests can compare listings whatever order the directory returns the entries in.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps only the permission bits; if stat fails, the zeroed record gives 0.
mode_t modeOf(const std::string& name)
{
    struct stat status {};
    ::stat(name.c_str(), &status);
    return status.st_mode & 0777;
}

// umask can only be read by setting it, so it is set to 0 and the old mask is put straight back.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

TEST_F(KernelFiles, AReplacementReachesItsTargetOnlyWhenCommitted)
{
    const std::string name = path("photo.jpg");
    FileHandle file = CreateReplacementFileW(name);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeText(file, "first"));
    // Until the commit the bytes sit in a hidden temporary beside the target.
    ASSERT_EQ(entriesOf(m_dir).size(), 1u);
    // rfind from position 0 is a prefix test: the single entry must start with ".photo.jpg.".
    EXPECT_EQ(entriesOf(m_dir)[0].rfind(".photo.jpg.", 0), 0u);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(CommitReplacementFile(file), TRUE);
    EXPECT_EQ(readBytes(name), "first");
    EXPECT_EQ(entriesOf(m_dir), std::vector<std::string>{"photo.jpg"});
    // A new file gets what any new file gets; a replaced one keeps the bits it had.
    EXPECT_EQ(modeOf(name), 0666 & ~currentUmask());
    ::chmod(name.c_str(), 0604);

    // Closed without a commit: the target stays, the temporary goes.
    SetLastError(untouchedError);
    file = CreateReplacementFileW(name);
    // Opening a replacement for an existing target reports ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(writeText(file, "abandoned"));
    // Closing without a commit succeeds and removes the temporary, as the listing below shows.
    EXPECT_EQ(CloseHandle(file), TRUE);
    EXPECT_EQ(readBytes(name), "first");
    EXPECT_EQ(entriesOf(m_dir), std::vector<std::string>{"photo.jpg"});

    // WriteWholeFileW replaces the contents yet keeps the 0604 set above, which a freshly created
    // file would not have.
    EXPECT_EQ(WriteWholeFileW(name, "second", 6), TRUE);
    EXPECT_EQ(readBytes(name), "second");
    EXPECT_EQ(modeOf(name), mode_t(0604));
    SetLastError(untouchedError);
    EXPECT_EQ(CommitReplacementFile(file), FALSE);   // already closed
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(KernelFiles, AReplacementFollowsLinksAndRefusesWhatCreateAlwaysRefuses)
{
    const std::string real = path("real.bin");
    const std::string link = path("link.bin");
    writeBytes(real, "old");
    fs::create_symlink(real, link);
    // Writing through a link replaces the file it points to and leaves the link itself a link.
    EXPECT_EQ(WriteWholeFileW(link, "new", 3), TRUE);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(real), "new");

    fs::create_directory(path("folder"));
    // Makes real.bin read-only for the first refused row below.
    ASSERT_EQ(SetFileAttributesW(real, FILE_ATTRIBUTE_READONLY), TRUE);
    const struct {
        std::string name;
        DWORD error;
    } refused[] = {
        {real, ERROR_ACCESS_DENIED},
        {path("folder"), ERROR_ACCESS_DENIED},
        {path("no-folder/new.bin"), ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
    };
    // Each refusal must set its own error and leave no temporary behind, which the listing after
    // the loop checks.
    for (const auto& row : refused) {
        SetLastError(untouchedError);
        EXPECT_EQ(CreateReplacementFileW(row.name), INVALID_HANDLE_VALUE) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
    }
    EXPECT_EQ(readBytes(real), "new");
    EXPECT_EQ(entriesOf(m_dir), (std::vector<std::string>{"folder", "link.bin", "real.bin"}));

    // A plain handle is no replacement: refused, and still open.
    const FileHandle plain = openForReading(real);
    SetLastError(untouchedError);
    EXPECT_EQ(CommitReplacementFile(plain), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CloseHandle(plain), TRUE);
}

TEST_F(KernelFiles, ADanglingLinkGetsItsFileCreatedWhereItPoints)
{
    const std::string absolute = path("absolute.lnk");
    const std::string relative = path("relative.lnk");
    fs::create_symlink(path("first.bin"), absolute);
    fs::create_symlink("second.bin", relative);   // relative to the link's own folder
    // The absolute link's target does not exist yet; the write creates it at that path.
    EXPECT_EQ(WriteWholeFileW(absolute, "one", 3), TRUE);
    // The relative link resolves against its own folder, not the working directory, so second.bin
    // appears in m_dir.
    EXPECT_EQ(WriteWholeFileW(relative, "two", 3), TRUE);
    EXPECT_TRUE(fs::is_symlink(absolute));
    EXPECT_TRUE(fs::is_symlink(relative));
    EXPECT_EQ(readBytes(path("first.bin")), "one");
    EXPECT_EQ(readBytes(path("second.bin")), "two");

    // A loop of links names no file at all.
    fs::create_symlink("loop-b.lnk", path("loop-a.lnk"));
    fs::create_symlink("loop-a.lnk", path("loop-b.lnk"));
    SetLastError(ERROR_SUCCESS);
    // Following the two links never ends, so the call fails with ERROR_ACCESS_DENIED and leaves
    // the link in place.
    EXPECT_EQ(CreateReplacementFileW(path("loop-a.lnk")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_symlink(path("loop-a.lnk")));
}

namespace {

constexpr uid_t otherUser = 65534;   // nobody
constexpr gid_t otherGroup = 65534;

// Runs step as the other user in a child process; its exit code is step's result.
int asOtherUser(const std::function<int()>& step)
{
    // fork gives a child that can drop its identity without changing the test process's identity.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, because after setuid to an unprivileged user setgid would be
        // refused. If either call fails, the child exits with 99. _exit ends the child without
        // running atexit handlers or flushing inherited stdio buffers.
        const bool dropped = ::setgid(otherGroup) == 0 && ::setuid(otherUser) == 0;
        ::_exit(dropped ? step() : 99);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 98 means the child did not exit normally, for instance on a signal; 98 and 99 stay apart
    // from the 0 to 3 that the step in this file returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

struct Owner {
    uid_t user;
    gid_t group;
};

// Returns zeroes if stat fails.
Owner ownerOf(const std::string& name)
{
    struct stat status {};
    ::stat(name.c_str(), &status);
    return {status.st_uid, status.st_gid};
}

} // namespace

// A folder anyone may write lets a rename replace any file in it; the save must still refuse a
// file this user may not write, and a file it may replace stays its owner's.
TEST_F(KernelFiles, AReplacementRefusesAFileTheUserMayNotWriteAndKeepsItsOwner)
{
    // Everyone may create and rename in the directory, so the other user can place its temporary
    // beside the targets.
    fs::permissions(m_dir, fs::perms::all);
    // Only root can switch to another user, so any other user runs a single-user check instead.
    if (::geteuid() != 0) {
        // Without a second user to act as: a file whose only write bit is its group's is not
        // read-only, yet its owner may not write it.
        const std::string groupOnly = path("group-only.jpg");
        // Mode 0064 gives the owner no bits at all while the group may write, so the file is not
        // read-only yet its owner may not write it.
        writeBytes(groupOnly, "kept");
        ::chmod(groupOnly.c_str(), 0064);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateReplacementFileW(groupOnly), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        ::chmod(groupOnly.c_str(), 0644);
        EXPECT_EQ(readBytes(groupOnly), "kept");
        return;
    }
    const std::string others = path("others.jpg");
    const std::string shared = path("shared.jpg");
    writeBytes(others, "not yours");
    writeBytes(shared, "group's");
    ::chmod(others.c_str(), 0644);
    ::chmod(shared.c_str(), 0664);
    // shared.jpg stays root's, but its group becomes the other user's, so with mode 0664 the other
    // user may write it.
    ASSERT_EQ(::chown(shared.c_str(), 0, otherGroup), 0);

    // Each failing step returns its own code, 1 to 3, so a non-zero result names the step; 0 means
    // every step passed.
    const int refused = asOtherUser([&] {
        SetLastError(ERROR_SUCCESS);
        if (CreateReplacementFileW(others) != INVALID_HANDLE_VALUE)
            return 1;
        if (GetLastError() != ERROR_ACCESS_DENIED)
            return 2;
        return WriteWholeFileW(shared, "replaced", 8) == TRUE ? 0 : 3;
    });
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(readBytes(others), "not yours");
    EXPECT_EQ(ownerOf(others).user, 0u);
    // The other user could not give the file back to its owner, but it stays in its group.
    EXPECT_EQ(readBytes(shared), "replaced");
    // The group and the 0664 mode survive even though the other user made the replacement.
    EXPECT_EQ(ownerOf(shared).group, otherGroup);
    EXPECT_EQ(modeOf(shared), mode_t(0664));

    // The privileged saver replaces the other user's file and gives it back to them.
    ASSERT_EQ(::chown(others.c_str(), otherUser, otherGroup), 0);
    // The target now belongs to the other user; root's replacement is given back to that user and
    // group, and mode 0644 is kept.
    EXPECT_EQ(WriteWholeFileW(others, "still theirs", 12), TRUE);
    EXPECT_EQ(readBytes(others), "still theirs");
    EXPECT_EQ(ownerOf(others).user, otherUser);
    EXPECT_EQ(ownerOf(others).group, otherGroup);
    EXPECT_EQ(modeOf(others), mode_t(0644));
}

TEST_F(KernelFiles, AFullDiskTakesPartOfAWriteAndThenNothing)
{
    const std::string name = path("full.bin");
    ScopedProfile profile;
    // With this setting, the first write below goes through whole, the next takes only 3 of its 6
    // bytes, and later writes take none.
    profile->disk.failingWrite = 2;
    const FileHandle file = CreateReplacementFileW(name);
    EXPECT_TRUE(writeText(file, "ok"));
    // Preset to 7 so the checks show how much each failed write reports it took.
    DWORD written = 7;
    SetLastError(untouchedError);
    EXPECT_EQ(WriteFile(file, "abcdef", 6, &written, nullptr), FALSE);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(WriteFile(file, "gh", 2, &written, nullptr), FALSE);
    EXPECT_EQ(written, 0u);
    // Size 5 is the 2 bytes of "ok" plus the 3 that fit.
    EXPECT_EQ(GetFileSize(file, nullptr), 5u);
    CloseHandle(file);
    // The replacement was never committed, so closing leaves neither the target nor the temporary.
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(entriesOf(m_dir).empty());
}
