/*
 * Declares the file calls of the Windows layer and the Windows constants they take and return. A
 * caller opens a file with CreateFileW or CreateFileA, passing access bits, a disposition and
 * attribute flags, then uses the handle with ReadFile, WriteFile, GetFileSize and SetFilePointer
 * until CloseHandle. The attribute and delete calls work on names and need no handle. Failures
 * return FALSE or one of the INVALID_ values, and the reason is left for GetLastError.
 */
#pragma once
// Files by name: wide names are UTF-8 here; narrow names are code-page bytes (936) converted on
// the way in.

#include "platform/wintypes.h"

#include <string>

namespace winstub {

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// All three failure values are 0xFFFFFFFF, which can also be the low half of a real size or
// position, so callers check GetLastError, which these calls set to ERROR_SUCCESS on success.
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

FileHandle CreateFileW(const std::string& utf8Name, DWORD access, DWORD share, void* security,
                       DWORD disposition, DWORD flags, HANDLE32 templateFile);
FileHandle CreateFileA(const std::string& narrowName, DWORD access, DWORD share, void* security,
                       DWORD disposition, DWORD flags, HANDLE32 templateFile);
// A short read reports the bytes it read; the rest of the buffer is left as it was.
BOOL ReadFile(FileHandle file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
BOOL WriteFile(FileHandle file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped);
DWORD GetFileSize(FileHandle file, DWORD* high);
DWORD SetFilePointer(FileHandle file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL CloseHandle(FileHandle file);
DWORD GetFileAttributesW(const std::string& utf8Name);
DWORD GetFileAttributesA(const std::string& narrowName);
BOOL SetFileAttributesW(const std::string& utf8Name, DWORD attributes);
BOOL SetFileAttributesA(const std::string& narrowName, DWORD attributes);
BOOL DeleteFileW(const std::string& utf8Name);
BOOL DeleteFileA(const std::string& narrowName);

} // namespace winstub
