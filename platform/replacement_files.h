#pragma once
// Writing a file whole or not at all, as every writer of the system saves: not a call of the
// platform, but the one place a save meets the disk. The handles are file handles: WriteFile and
// CloseHandle take them.

#include "platform/kernel_files.h"

#include <cstddef>
#include <string>

namespace winstub {

// The handle (read and write) writes into a new temporary
// file in the target's folder; CommitReplacementFile flushes and closes it and renames it over
// the target in one step, so that the target is either the old file, byte for byte, or the whole
// new one. A replaced file's permission bits carry over to the new one, and so does its owner
// where the saver may give it. The target must be a regular file this user may write, or a new
// name in an existing folder, as for CREATE_ALWAYS; a link, a dangling one included, is followed,
// so that the link stays and the file it names is written.
FileHandle CreateReplacementFileW(const std::string& utf8Name);
FileHandle CreateReplacementFileA(const std::string& narrowName);
// Closes a replacement handle whether or not the commit succeeds; FALSE when the flush, the close
// or the rename failed, the target then being as it was. A handle that CreateReplacementFile did
// not give is left open and gives FALSE (ERROR_INVALID_PARAMETER). CloseHandle on
// a replacement that was not committed removes its temporary file and leaves the target alone.
BOOL CommitReplacementFile(FileHandle file);
// The bytes as the whole new content of the file, by the same rule.
BOOL WriteWholeFileW(const std::string& utf8Name, const void* bytes, size_t count);

} // namespace winstub
