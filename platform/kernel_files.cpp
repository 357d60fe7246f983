/*
 * Gives Windows-style file calls on top of POSIX descriptors. Each name is turned into a POSIX
 * path and opened with open(2), and the descriptor is wrapped in a FileObject that the HandleTable
 * holds; the table's 32-bit handle is what callers get. Later calls find that object again through
 * fileFor, which also checks the handle's range and kind. Every failure leaves a Windows error
 * code through SetLastError, mostly translated from errno by setErrorFromErrno or setNotFound.
 * Writes go through writeDescriptor, which reads the environment's disk-fault counters so a write
 * can be made to fail as a full disk, and the A variants convert code-page names to UTF-8 before
 * forwarding to the W variants.
 */
#include "platform/kernel_files.h"

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/file_objects.h"
#include "platform/handle_table.h"
#include "platform/kernel_version.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winstub {

namespace files {

// Returns null with ERROR_INVALID_HANDLE both for a handle out of range and for a lookup that
// finds no File object, so a handle of another kind is refused like a bad one.
FileObject* fileFor(FileHandle file)
{
    // The range check comes before the cast, so the narrowing to HANDLE32 below cannot truncate a
    // large value into some other valid handle.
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
    // An empty name is reported as a missing path, not as a bad name.
    if (utf8Name.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // An embedded NUL would cut the name short at c_str() and reach a different file, so it is
    // refused here.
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

// A name the code page cannot convert fails with ERROR_INVALID_NAME, and each A caller then
// returns its own failure value without calling the W function.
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


// Errors without a listed counterpart, such as EACCES or EPERM, all read as access denied. Callers
// send ENOENT to setNotFound instead, so that the missing folder and missing file cases stay
// apart.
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

// Anything but a full disk or quota, including the EIO used for a zero-byte write, reports as a
// write fault.
void setWriteError(int error)
{
    SetLastError(error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
}

// When the environment sets failingWrite to n, each call counts itself in writesCounted, and the
// n-th call and all later ones fail. Example with failingWrite 3 and count 100: calls 1 and 2
// write all 100 bytes, call 3 writes 50 and fails, and call 4 writes 0 and fails. With
// failingWrite 0 nothing is counted.
bool writeDescriptor(int descriptor, const uint8_t* bytes, size_t count, size_t& done)
{
    done = 0;
    DiskFaults& faults = Environment::current().disk;
    const bool failing = faults.failingWrite > 0 && ++faults.writesCounted >= faults.failingWrite;
    // A disk that fills up takes part of the bytes before it refuses the rest, and then stays full.
    const size_t accepted = !failing ? count : faults.writesCounted == faults.failingWrite ? count / 2 : 0;
    // write(2) may take fewer bytes than asked, so the loop continues from done. EINTR retries
    // without moving, and a zero return becomes EIO so that the loop cannot spin.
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
    // An injected failure reports a full disk even though the accepted bytes were written and done
    // counts them.
    if (failing) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

// Splits a missing target into the two Windows codes: when the folder part cannot be stat'ed, the
// path is missing; otherwise only the file is. For "a/b/c.txt" with no "a/b" the result is
// ERROR_PATH_NOT_FOUND. A name with no slash, or one whose only slash is at position 0 such as
// "/x", gets ERROR_FILE_NOT_FOUND.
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

} // namespace files

using namespace files;

namespace {

// Only read-only has a counterpart here: a file without any write permission bit.
DWORD attributesOf(const struct stat& status)
{
    // Example: a directory with mode 0555 gives DIRECTORY | READONLY, while a regular file with
    // mode 0644 has neither bit and so reads as FILE_ATTRIBUTE_NORMAL rather than 0.
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!hasWriteBit(status.st_mode))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

} // namespace

// A single stat of the name drives the kind, permission, disposition and not-found checks before
// open(2) runs. On success the last error is still set, to ERROR_ALREADY_EXISTS or ERROR_SUCCESS.
FileHandle CreateFileW(const std::string& utf8Name, DWORD access, DWORD /*share*/,
                       void* /*security*/, DWORD disposition, DWORD flags,
                       HANDLE32 /*templateFile*/)
{
    // There are no share modes here: a second opener is never refused.
    std::string path;
    if (!posixPath(utf8Name, path))
        return INVALID_HANDLE_VALUE;

    // Access with neither bit gives a handle that refuses both ReadFile and WriteFile.
    const bool readable = (access & GENERIC_READ) != 0;
    const bool writable = (access & GENERIC_WRITE) != 0;
    struct stat status;
    // Any stat failure, not only ENOENT, counts as the file not existing.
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

    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    int openFlags = O_CLOEXEC;
    switch (disposition) {
    // The stat result refuses an existing name early. O_EXCL still makes open(2) fail with EEXIST,
    // which maps to ERROR_FILE_EXISTS, if the file appears between the two calls.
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
        // TRUNCATE_EXISTING without GENERIC_WRITE is a parameter error. It is checked before
        // existence, so it wins over not-found.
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
    // These two dispositions carry no O_CREAT, so a missing file is reported through setNotFound
    // before open runs.
    if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        setNotFound(path);
        return INVALID_HANDLE_VALUE;
    }
    // O_TRUNC needs write mode, so a truncating disposition opens O_RDWR even when only reading
    // was asked for. The FileObject still records only the rights that were requested.
    openFlags |= (writable || truncates) ? O_RDWR : O_RDONLY;

    // The mode applies only when open creates the file, and the process umask still clears bits
    // from it. A file created read-only has no write bits, so later opens for writing are refused
    // by the check above.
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
    // A handle of 0 means the table did not take the object.
    if (handle == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Example: OPEN_ALWAYS on an existing file succeeds with ERROR_ALREADY_EXISTS, and the same
    // call on a new file leaves ERROR_SUCCESS, so callers can tell whether they created it.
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

// Reads loop until toRead bytes have arrived or end of file is reached, retrying on EINTR, so a
// partial read(2) does not end the call; only end of file shortens the count.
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
        // On an error *read still reports the bytes already copied into the buffer.
        if (count < 0) {
            if (read)
                *read = done;
            SetLastError(ERROR_READ_FAULT);
            return FALSE;
        }
        if (count == 0)
            break;   // end of file: a short read is a success
        // count never exceeds toRead - done, so the cast to DWORD loses no bits.
        done += DWORD(count);
    }
    if (read)
        *read = done;
    return TRUE;
}

// The retry loop and the injected disk faults live in writeDescriptor. *written gets the bytes
// that were taken even when the call fails.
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
    // A bad handle keeps the error fileFor set; an fstat failure reports access denied.
    if (!object || ::fstat(object->descriptor, &status) != 0) {
        if (object)
            SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_SIZE;
    }
    // Example: a file of 0x140000000 bytes sets *high to 1 and returns 0x40000000. Without high
    // the upper half is dropped.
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
    // Example: distance 0x80000000 with *distanceHigh 0 moves forward 2 GiB, whereas the same
    // distance without the high part moves back 2 GiB. Distance -1 with *distanceHigh -1 moves
    // back one byte.
    if (distanceHigh)
        move = int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance));
    const off_t position = ::lseek(object->descriptor, off_t(move), whence);
    if (position < 0) {
        // lseek gives EINVAL when the result would be negative, which is reported as
        // ERROR_NEGATIVE_SEEK; other errno values become parameter errors.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = LONG(uint64_t(position) >> 32);
    // As in GetFileSize, success clears the last error, so a position whose low half equals
    // INVALID_SET_FILE_POINTER can be told apart from a failure.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(position) & 0xFFFFFFFFu);
}

// Only file handles are closed here; any other handle fails in fileFor with ERROR_INVALID_HANDLE.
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
    // stat follows symbolic links, so a link reports the attributes of its target.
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

// Only the read-only bit has an effect. Setting it clears all three write bits, and clearing it
// adds the owner's write bit only when no write bit is present. Example: 0644 with READONLY
// becomes 0444, 0444 without it becomes 0644, and 0664 without it stays 0664.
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
    // lstat rather than stat judges a symbolic link as itself, so unlink removes the link and
    // never its target. The write-bit check below applies only to regular files, not to links.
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

} // namespace winstub
