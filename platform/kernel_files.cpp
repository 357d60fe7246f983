#include "platform/kernel_files.h"

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/handle_table.h"
#include "platform/kernel_version.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace winstub {

namespace {

class FileObject : public StandInObject {
public:
    FileObject(int descriptor, bool readable, bool writable)
        : descriptor(descriptor), readable(readable), writable(writable)
    {
    }
    ~FileObject() override
    {
        if (descriptor >= 0)
            ::close(descriptor);
        // A replacement that was not committed leaves nothing behind.
        if (!temporaryPath.empty())
            ::unlink(temporaryPath.c_str());
    }

    int descriptor;
    const bool readable;
    const bool writable;
    // A replacement only: the file its bytes go to until the commit, and the file it replaces.
    std::string temporaryPath;
    std::string targetPath;
};

FileObject* fileFor(FileHandle file)
{
    if (file <= 0 || file > FileHandle(UINT32_MAX)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* object = HandleTable::instance().get<FileObject>(HANDLE32(file), ObjectKind::File);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// Windows takes both slashes as separators and no name holds a backslash, so the names the
// system builds with "\" reach the same files here. The mapping runs on UTF-8, never on
// code-page bytes, where 0x5C can be the second byte of a Chinese character.
bool posixPath(const std::string& utf8Name, std::string& path)
{
    if (utf8Name.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (utf8Name.find('\0') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    path = utf8Name;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return true;
}

bool narrowPath(const std::string& narrowName, std::string& utf8Name)
{
    if (narrowToUtf8(narrowName, utf8Name))
        return true;
    SetLastError(ERROR_INVALID_NAME);
    return false;
}

bool hasWriteBit(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Only read-only has a counterpart here: a file without any write permission bit.
DWORD attributesOf(const struct stat& status)
{
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!hasWriteBit(status.st_mode))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

void setErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        SetLastError(ERROR_FILE_NOT_FOUND);
        break;
    case ENOTDIR:
        SetLastError(ERROR_PATH_NOT_FOUND);
        break;
    case EEXIST:
        SetLastError(ERROR_FILE_EXISTS);
        break;
    case ENAMETOOLONG:
        SetLastError(ERROR_INVALID_NAME);
        break;
    case ENOMEM:
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        break;
    case ENOSPC:
    case EDQUOT:
        SetLastError(ERROR_DISK_FULL);
        break;
    default:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    }
}

void setWriteError(int error)
{
    SetLastError(error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
}

// One write call of the stand-in: all count bytes, or false with done telling how many reached
// the file. Every write goes through here, so that the profile's disk faults reach all of them.
bool writeDescriptor(int descriptor, const uint8_t* bytes, size_t count, size_t& done)
{
    done = 0;
    DiskFaults& faults = Environment::current().disk;
    const bool failing = faults.failingWrite > 0 && ++faults.writesCounted >= faults.failingWrite;
    // A disk that fills up takes part of the bytes before it refuses the rest, and then stays full.
    const size_t accepted = !failing ? count : faults.writesCounted == faults.failingWrite ? count / 2 : 0;
    while (done < accepted) {
        const ssize_t written = ::write(descriptor, bytes + done, accepted - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            setWriteError(written < 0 ? errno : EIO);
            return false;
        }
        done += size_t(written);
    }
    if (failing) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

// The platform tells a missing folder from a missing file.
void setNotFound(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    struct stat status;
    if (slash != std::string::npos && slash > 0
        && ::stat(path.substr(0, slash).c_str(), &status) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
}

} // namespace

FileHandle CreateFileW(const std::string& utf8Name, DWORD access, DWORD /*share*/,
                       void* /*security*/, DWORD disposition, DWORD flags,
                       HANDLE32 /*templateFile*/)
{
    // There are no share modes here: a second opener is never refused.
    std::string path;
    if (!posixPath(utf8Name, path))
        return INVALID_HANDLE_VALUE;

    const bool readable = (access & GENERIC_READ) != 0;
    const bool writable = (access & GENERIC_WRITE) != 0;
    struct stat status;
    const bool exists = ::stat(path.c_str(), &status) == 0;

    // Only regular files open: the name of a folder is refused as on the platform, and a device
    // or pipe could block the caller.
    if (exists && !S_ISREG(status.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Checked here and not left to open(2), which ignores permissions for a privileged user.
    const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (exists && (writable || truncates) && !hasWriteBit(status.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    int openFlags = O_CLOEXEC;
    switch (disposition) {
    case CREATE_NEW:
        if (exists) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        openFlags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        openFlags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        openFlags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!writable) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        openFlags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        setNotFound(path);
        return INVALID_HANDLE_VALUE;
    }
    openFlags |= (writable || truncates) ? O_RDWR : O_RDONLY;

    const mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), openFlags, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (errno == ENOENT)
            setNotFound(path);
        else
            setErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }

    const HANDLE32 handle = HandleTable::instance().add(
        ObjectKind::File, std::make_unique<FileObject>(descriptor, readable, writable));
    if (handle == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    const bool reportsExisting = exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return FileHandle(handle);
}

FileHandle CreateFileA(const std::string& narrowName, DWORD access, DWORD share, void* security,
                       DWORD disposition, DWORD flags, HANDLE32 templateFile)
{
    std::string utf8Name;
    if (!narrowPath(narrowName, utf8Name))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(utf8Name, access, share, security, disposition, flags, templateFile);
}

BOOL ReadFile(FileHandle file, void* buffer, DWORD toRead, DWORD* read, void* /*overlapped*/)
{
    if (read)
        *read = 0;
    FileObject* object = fileFor(file);
    if (!object)
        return FALSE;
    if (!object->readable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && toRead > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* target = static_cast<uint8_t*>(buffer);
    DWORD done = 0;
    while (done < toRead) {
        const ssize_t count = ::read(object->descriptor, target + done, toRead - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            if (read)
                *read = done;
            SetLastError(ERROR_READ_FAULT);
            return FALSE;
        }
        if (count == 0)
            break;   // end of file: a short read is a success
        done += DWORD(count);
    }
    if (read)
        *read = done;
    return TRUE;
}

BOOL WriteFile(FileHandle file, const void* buffer, DWORD toWrite, DWORD* written,
               void* /*overlapped*/)
{
    if (written)
        *written = 0;
    FileObject* object = fileFor(file);
    if (!object)
        return FALSE;
    if (!object->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && toWrite > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t done = 0;
    const bool complete = writeDescriptor(object->descriptor, static_cast<const uint8_t*>(buffer), toWrite, done);
    if (written)
        *written = DWORD(done);
    return complete ? TRUE : FALSE;
}

DWORD GetFileSize(FileHandle file, DWORD* high)
{
    FileObject* object = fileFor(file);
    struct stat status;
    if (!object || ::fstat(object->descriptor, &status) != 0) {
        if (object)
            SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = uint64_t(status.st_size);
    if (high)
        *high = DWORD(size >> 32);
    // A size whose low half reads as the failure value is told apart by the last error.
    SetLastError(ERROR_SUCCESS);
    return DWORD(size & 0xFFFFFFFFu);
}

DWORD SetFilePointer(FileHandle file, LONG distance, LONG* distanceHigh, DWORD method)
{
    FileObject* object = fileFor(file);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    int whence;
    switch (method) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Without the high part the distance is a signed 32-bit value; with it, the two halves form
    // one signed 64-bit distance.
    int64_t move = distance;
    if (distanceHigh)
        move = int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance));
    const off_t position = ::lseek(object->descriptor, off_t(move), whence);
    if (position < 0) {
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = LONG(uint64_t(position) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(position) & 0xFFFFFFFFu);
}

BOOL CloseHandle(FileHandle file)
{
    if (!fileFor(file))
        return FALSE;
    HandleTable::instance().remove(HANDLE32(file), ObjectKind::File);
    return TRUE;
}

DWORD GetFileAttributesW(const std::string& utf8Name)
{
    std::string path;
    if (!posixPath(utf8Name, path))
        return INVALID_FILE_ATTRIBUTES;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            setNotFound(path);
        else
            setErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(status);
}

DWORD GetFileAttributesA(const std::string& narrowName)
{
    std::string utf8Name;
    if (!narrowPath(narrowName, utf8Name))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(utf8Name);
}

BOOL SetFileAttributesW(const std::string& utf8Name, DWORD attributes)
{
    std::string path;
    if (!posixPath(utf8Name, path))
        return FALSE;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            setNotFound(path);
        else
            setErrorFromErrno(errno);
        return FALSE;
    }
    // Hidden, system and archive have no counterpart and are accepted without effect.
    mode_t mode = status.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (!hasWriteBit(mode))
        mode |= S_IWUSR;
    if (::chmod(path.c_str(), mode) != 0) {
        setErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL SetFileAttributesA(const std::string& narrowName, DWORD attributes)
{
    std::string utf8Name;
    if (!narrowPath(narrowName, utf8Name))
        return FALSE;
    return SetFileAttributesW(utf8Name, attributes);
}

BOOL DeleteFileW(const std::string& utf8Name)
{
    std::string path;
    if (!posixPath(utf8Name, path))
        return FALSE;
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            setNotFound(path);
        else
            setErrorFromErrno(errno);
        return FALSE;
    }
    // The platform refuses to delete folders and read-only files; unlink(2) would not.
    if (S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && !hasWriteBit(status.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(path.c_str()) != 0) {
        setErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(const std::string& narrowName)
{
    std::string utf8Name;
    if (!narrowPath(narrowName, utf8Name))
        return FALSE;
    return DeleteFileW(utf8Name);
}

namespace {

constexpr int temporaryNameAttempts = 100;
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

// The file a replacement ends in, and whether one exists there already (with its mode).
bool replacementTarget(const std::string& path, std::string& target, bool& exists, mode_t& mode)
{
    target = path;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            setErrorFromErrno(errno);
            return false;
        }
        exists = false;
        return true;
    }
    // The same refusals as an open that truncates: folders, devices and read-only files.
    if (!S_ISREG(status.st_mode) || !hasWriteBit(status.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // A rename over a link would replace the link, not the file it names.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    exists = true;
    mode = status.st_mode & permissionBits;
    return true;
}

// In the target's own folder, since a rename is one step only within one file system.
int createTemporaryBeside(const std::string& target, bool exists, mode_t mode, std::string& temporary)
{
    static std::mt19937 random{std::random_device{}()};
    const std::string stem = folderOf(target) + "/." + utf8Prefix(nameOf(target), temporaryStemBytes) + ".";
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        temporary = stem + std::to_string(random()) + ".tmp";
        int descriptor;
        do {
            descriptor = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC,
                                exists ? privateFileMode : newFileMode);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor >= 0) {
            if (exists && ::fchmod(descriptor, mode) != 0) {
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
    bool exists = false;
    mode_t mode = 0;
    if (!posixPath(utf8Name, path) || !replacementTarget(path, target, exists, mode))
        return INVALID_HANDLE_VALUE;
    std::string temporary;
    const int descriptor = createTemporaryBeside(target, exists, mode, temporary);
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
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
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
