#include "platform/kernel_version.h"

#include "platform/environment.h"

#include <cstdio>
#include <cstring>

namespace winstub {

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// The NT family names its service pack in the record; the 9x family leaves the text empty here.
void fillCommon(const VersionProfile& version, DWORD& major, DWORD& minor, DWORD& platformId,
                char (&servicePackText)[128])
{
    major = version.major;
    minor = version.minor;
    platformId = version.platformId;
    std::memset(servicePackText, 0, sizeof servicePackText);
    if (version.platformId == VER_PLATFORM_WIN32_NT && version.servicePackMajor > 0)
        std::snprintf(servicePackText, sizeof servicePackText, "Service Pack %u",
                      unsigned(version.servicePackMajor));
}

} // namespace

BOOL GetVersionExA(void* info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = 0;
    std::memcpy(&size, info, sizeof size);
    const VersionProfile& version = Environment::current().version;

    if (size == sizeof(OSVERSIONINFOEXA)) {
        // Systems older than NT 4 SP6 only know the short record and refuse this one, which is
        // why callers ask for the extended record first and fall back.
        if (!version.extendedRecordSupported) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        OSVERSIONINFOEXA record;
        fillCommon(version, record.dwMajorVersion, record.dwMinorVersion, record.dwPlatformId,
                   record.szCSDVersion);
        record.wServicePackMajor = version.servicePackMajor;
        if (version.platformId == VER_PLATFORM_WIN32_NT)
            record.wProductType = VER_NT_WORKSTATION;
        std::memcpy(info, &record, sizeof record);
        return TRUE;
    }
    if (size == sizeof(OSVERSIONINFOA)) {
        OSVERSIONINFOA record;
        fillCommon(version, record.dwMajorVersion, record.dwMinorVersion, record.dwPlatformId,
                   record.szCSDVersion);
        std::memcpy(info, &record, sizeof record);
        return TRUE;
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

void SetLastError(DWORD code)
{
    lastError = code;
}

DWORD GetLastError()
{
    return lastError;
}

} // namespace winstub
