#include "app/WorkingFolder.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder is made under a staging name with its lock file already locked, and only then
// renamed to a held name, so a held name never shows an unlocked folder to a tool starting
// beside it.
constexpr const char* heldPrefix = "run-";
constexpr const char* stagingPrefix = ".new-";
constexpr const char* lockName = ".lock";
constexpr int attempts = 8;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void removeTree(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
}

// A locked descriptor of the folder's lock file, or -1 when the lock is held elsewhere or the
// file cannot be opened; noLockFile tells the second case apart when the file is missing.
int lockOf(const std::string& folder, bool& noLockFile)
{
    noLockFile = false;
    const int fd = ::open((folder + "/" + lockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        noLockFile = errno == ENOENT;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

WorkingFolder::WorkingFolder(std::string parent) : m_parent(std::move(parent)) {}

WorkingFolder::~WorkingFolder()
{
    release();
}

void WorkingFolder::removeAbandoned() const
{
    std::error_code error;
    std::vector<std::string> candidates;
    for (std::filesystem::directory_iterator entry(std::filesystem::u8path(m_parent), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        if ((startsWith(name, heldPrefix) || startsWith(name, stagingPrefix)) && entry->is_directory(ignored) &&
            !entry->is_symlink(ignored))
            candidates.push_back(m_parent + "/" + name);
    }
    for (const std::string& folder : candidates) {
        if (folder == m_path)
            continue;
        bool noLockFile = false;
        const int fd = lockOf(folder, noLockFile);
        if (fd >= 0) {
            // Removed while locked, so a second tool starting now leaves it to this one.
            removeTree(folder);
            ::close(fd);
        } else if (noLockFile && startsWith(std::filesystem::path(folder).filename().string(), heldPrefix)) {
            // A held name always had its lock file; without one no tool owns the folder. A
            // staging folder without one may be a tool being made right now.
            removeTree(folder);
        }
    }
}

bool WorkingFolder::hold()
{
    return !m_released && (holdsLiveFolder() || take());
}

std::string WorkingFolder::file(const std::string& name)
{
    if (!hold())
        return {};
    return m_path + "/" + name;
}

void WorkingFolder::release()
{
    m_released = true;
    if (holdsLiveFolder())
        removeTree(m_path);
    forget();
}

// The folder still stands where it was made and its lock file is the one this tool locked: one
// removed (or put in its place) by someone else is no longer this tool's.
bool WorkingFolder::holdsLiveFolder() const
{
    if (m_lock < 0)
        return false;
    struct stat folder {};
    struct stat named {};
    struct stat locked {};
    return ::lstat(m_path.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
           ::lstat((m_path + "/" + lockName).c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
           ::fstat(m_lock, &locked) == 0 && sameFile(named, locked);
}

bool WorkingFolder::take()
{
    forget();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string staging = m_parent + "/" + stagingPrefix + "XXXXXX";
        if (!::mkdtemp(staging.data()))
            return false;
        const std::string suffix = staging.substr(staging.size() - 6);
        const int fd = ::open((staging + "/" + lockName).c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            removeTree(staging);
            return false;
        }
        // A tool starting beside this one may take the fresh lock first and remove the staging
        // folder; then the lock fails, or the rename finds nothing, and another folder is made.
        const std::string held = m_parent + "/" + heldPrefix + suffix;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, held.c_str(), RENAME_NOREPLACE) == 0) {
            m_path = held;
            m_lock = fd;
            if (holdsLiveFolder())
                return true;
            forget();
            continue;
        }
        ::close(fd);
        removeTree(staging);
    }
    return false;
}

void WorkingFolder::forget()
{
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
    m_path.clear();
}
