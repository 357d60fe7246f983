/*
 * Copies a file by opening the source for shared reading, streaming its bytes chunk by chunk into
 * a replacement handle for the destination, and committing that handle only after every chunk was
 * written. Each failure path closes the handles it opened.
 */
#include "forms/FileCopy.h"

#include "platform/kernel_files.h"
#include "platform/replacement_files.h"

#include <vector>

namespace forms {

namespace {

// Each read asks for 1 << 16 = 65536 bytes.
constexpr winstub::DWORD copyChunkBytes = 1 << 16;

bool copyBytes(winstub::FileHandle from, winstub::FileHandle to)
{
    std::vector<uint8_t> chunk(copyChunkBytes);
    for (;;) {
        winstub::DWORD read = 0;
        if (!winstub::ReadFile(from, chunk.data(), copyChunkBytes, &read, nullptr))
            return false;
        // A successful read of zero bytes is the end of the source, so an empty source commits an
        // empty destination.
        if (read == 0)
            return true;
        winstub::DWORD written = 0;
        // A short write counts as failure, so a partly written copy is never committed.
        if (!winstub::WriteFile(to, chunk.data(), read, &written, nullptr) || written != read)
            return false;
    }
}

} // namespace

bool FileCopy(const std::string& source, const std::string& destination)
{
    using namespace winstub;
    const FileHandle from = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, 0);
    if (from == INVALID_HANDLE_VALUE)
        return false;
    const FileHandle to = CreateReplacementFileW(destination);
    if (to == INVALID_HANDLE_VALUE) {
        CloseHandle(from);
        return false;
    }
    const bool complete = copyBytes(from, to);
    CloseHandle(from);
    // Closed without a commit, the replacement leaves the destination as it was.
    if (!complete) {
        CloseHandle(to);
        return false;
    }
    return CommitReplacementFile(to) != FALSE;
}

} // namespace forms
