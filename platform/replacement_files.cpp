#include "platform/replacement_files.h"

#include "platform/environment.h"
#include "platform/file_objects.h"
#include "platform/kernel_version.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace winstub {

using namespace files;

namespace {

constexpr int temporaryNameAttempts = 100;
constexpr int maximumLinkHops = 40;   // as the kernel follows them
// Enough of the target's name to tell whose a leftover temporary was, well inside the folder
// entry limit.
constexpr size_t temporaryStemBytes = 64;
constexpr mode_t permissionBits = 0777;
constexpr mode_t newFileMode = 0666;        // less the umask, as for any new file
constexpr mode_t privateFileMode = 0600;    // until the replaced file's bits are set

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// At most limit bytes, cut before a UTF-8 continuation byte.
std::string utf8Prefix(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// What a replacement replaces: the file's permission bits and owner carry over to the new one.
struct ReplacedFile {
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// The name a link stands for, followed link by link as open(2) would, so that a dangling link
// gets its file created where it points rather than being replaced by a file of its own.
bool followLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hop = 0; hop < maximumLinkHops; ++hop) {
        struct stat status;
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        std::string link(size_t(status.st_size > 0 ? status.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0 || size_t(length) > link.size()) {
            setErrorFromErrno(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        link.resize(size_t(length));
        target = !link.empty() && link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
    SetLastError(ERROR_ACCESS_DENIED);   // a loop of links, as open(2) finds it (ELOOP)
    return false;
}

// The file a replacement ends in, and what it replaces there. The refusals are those of an open
// that truncates: folders, devices, read-only files and files this user may not write, although
// the folder would let a rename replace them.
bool replacementTarget(const std::string& path, std::string& target, ReplacedFile& replaced)
{
    if (!followLinks(path, target))
        return false;
    struct stat status;
    if (::stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            setErrorFromErrno(errno);
            return false;
        }
        replaced.exists = false;
        return true;
    }
    if (!S_ISREG(status.st_mode) || !hasWriteBit(status.st_mode)
        || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    replaced = {true, status.st_mode & permissionBits, status.st_uid, status.st_gid};
    return true;
}

// A privileged saver gives the file back to its owner; anyone else keeps at least the group where
// they belong to it. Neither can fail the save: the bytes are what the user asked for.
void carryOwnerOver(int descriptor, const ReplacedFile& replaced)
{
    if (::fchown(descriptor, replaced.owner, replaced.group) != 0)
        (void)::fchown(descriptor, uid_t(-1), replaced.group);
}

// In the target's own folder, since a rename is one step only within one file system.
int createTemporaryBeside(const std::string& target, const ReplacedFile& replaced, std::string& temporary)
{
    // One generator per thread: saves may run on any thread, and a shared one would be a race.
    thread_local std::mt19937 random{std::random_device{}()};
    const std::string stem = folderOf(target) + "/." + utf8Prefix(nameOf(target), temporaryStemBytes) + ".";
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        temporary = stem + std::to_string(random()) + ".tmp";
        int descriptor;
        do {
            descriptor = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC,
                                replaced.exists ? privateFileMode : newFileMode);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor >= 0) {
            if (replaced.exists)
                carryOwnerOver(descriptor, replaced);
            // After the owner, since a change of owner clears the set-id bits.
            if (replaced.exists && ::fchmod(descriptor, replaced.mode) != 0) {
                setErrorFromErrno(errno);
                ::close(descriptor);
                ::unlink(temporary.c_str());
                return -1;
            }
            return descriptor;
        }
        if (errno != EEXIST) {
            if (errno == ENOENT)
                setNotFound(target);
            else
                setErrorFromErrno(errno);
            return -1;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return -1;
}

int syncDescriptor(int descriptor)
{
    int result;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The rename is on the disk only once the folder is; a folder that cannot be synced has still
// been changed, so this cannot fail the replacement.
void syncFolder(const std::string& target)
{
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    syncDescriptor(folder);
    ::close(folder);
}

// Flush, close, rename: each must succeed before the next, and only the rename touches the target.
bool replaceTarget(FileObject& replacement)
{
    const DiskFaults& faults = Environment::current().disk;
    if (faults.flushFails || syncDescriptor(replacement.descriptor) != 0) {
        setWriteError(faults.flushFails ? ENOSPC : errno);
        return false;
    }
    const int closed = ::close(replacement.descriptor);
    replacement.descriptor = -1;
    if (faults.closeFails || closed != 0) {
        setWriteError(faults.closeFails ? EIO : errno);
        return false;
    }
    if (faults.renameFails
        || ::rename(replacement.temporaryPath.c_str(), replacement.targetPath.c_str()) != 0) {
        if (faults.renameFails)
            SetLastError(ERROR_ACCESS_DENIED);
        else
            setErrorFromErrno(errno);
        return false;
    }
    replacement.temporaryPath.clear();
    syncFolder(replacement.targetPath);
    return true;
}

} // namespace

FileHandle CreateReplacementFileW(const std::string& utf8Name)
{
    std::string path;
    std::string target;
    ReplacedFile replaced;
    if (!posixPath(utf8Name, path) || !replacementTarget(path, target, replaced))
        return INVALID_HANDLE_VALUE;
    std::string temporary;
    const int descriptor = createTemporaryBeside(target, replaced, temporary);
    if (descriptor < 0)
        return INVALID_HANDLE_VALUE;
    auto replacement = std::make_unique<FileObject>(descriptor, true, true);
    replacement->temporaryPath = temporary;
    replacement->targetPath = target;
    const HANDLE32 handle = HandleTable::instance().add(ObjectKind::File, std::move(replacement));
    if (handle == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(replaced.exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return FileHandle(handle);
}

FileHandle CreateReplacementFileA(const std::string& narrowName)
{
    std::string utf8Name;
    if (!narrowPath(narrowName, utf8Name))
        return INVALID_HANDLE_VALUE;
    return CreateReplacementFileW(utf8Name);
}

BOOL CommitReplacementFile(FileHandle file)
{
    FileObject* replacement = fileFor(file);
    if (!replacement)
        return FALSE;
    if (replacement->targetPath.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool replaced = replaceTarget(*replacement);
    const DWORD error = GetLastError();
    HandleTable::instance().remove(HANDLE32(file), ObjectKind::File);
    SetLastError(replaced ? ERROR_SUCCESS : error);
    return replaced ? TRUE : FALSE;
}

BOOL WriteWholeFileW(const std::string& utf8Name, const void* bytes, size_t count)
{
    if (!bytes && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FileHandle file = CreateReplacementFileW(utf8Name);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    size_t done = 0;
    if (!writeDescriptor(fileFor(file)->descriptor, static_cast<const uint8_t*>(bytes), count, done)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        SetLastError(error);
        return FALSE;
    }
    return CommitReplacementFile(file);
}

} // namespace winstub
