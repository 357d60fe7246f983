#pragma once
// The open-file object behind a file handle and the rules every file call shares (names, errors,
// the one write call). Internal to platform/: the platform's file calls (kernel_files) and the
// whole-or-nothing writes (replacement_files) hand out the same handles, which ReadFile,
// WriteFile and CloseHandle take alike.

#include "platform/handle_table.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace winstub::files {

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

// The object behind a file handle; 0 (ERROR_INVALID_HANDLE) for anything else.
FileObject* fileFor(FileHandle file);

// A wide (UTF-8) or narrow (code page) name as a path here; false with the error set when the
// name cannot be one.
bool posixPath(const std::string& utf8Name, std::string& path);
bool narrowPath(const std::string& narrowName, std::string& utf8Name);

// Writable in the platform's sense: any write bit (a file without one is read-only).
bool hasWriteBit(mode_t mode);

void setErrorFromErrno(int error);
void setWriteError(int error);
// The platform tells a missing folder from a missing file.
void setNotFound(const std::string& path);

// One write call of the stand-in: all count bytes, or false with done telling how many reached
// the file. Every write goes through here, so that the profile's disk faults reach all of them.
bool writeDescriptor(int descriptor, const uint8_t* bytes, size_t count, size_t& done);

} // namespace winstub::files
