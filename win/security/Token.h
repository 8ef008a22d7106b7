#pragma once
// The process token and its privileges. The token holds SeBackupPrivilege,
// SeRestorePrivilege and SeShutdownPrivilege, present but disabled, as an administrator's
// token has them; AdjustTokenPrivileges enables them. machine.ini can withhold any of them:
//
//   [Privileges]
//   Withheld=SeBackupPrivilege, SeRestorePrivilege
//
// A withheld privilege cannot be enabled (ERROR_NOT_ALL_ASSIGNED), so a test can show what a
// call that needs it does without it. The token starts afresh for each machine attached.

#include "win/core/Types.h"

namespace win {

struct LUID {
    DWORD LowPart = 0;
    LONG HighPart = 0;
};

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes = 0;
};

struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount = 0;
    LUID_AND_ATTRIBUTES Privileges[1];
};

constexpr DWORD SE_PRIVILEGE_ENABLED_BY_DEFAULT = 0x00000001;
constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
constexpr DWORD SE_PRIVILEGE_REMOVED = 0x00000004;

constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;

inline const wchar_t* const SE_BACKUP_NAME = L"SeBackupPrivilege";
inline const wchar_t* const SE_RESTORE_NAME = L"SeRestorePrivilege";
inline const wchar_t* const SE_SHUTDOWN_NAME = L"SeShutdownPrivilege";

// Only the own process (the GetCurrentProcess pseudo handle). The token handle is closed with
// CloseHandle.
BOOL OpenProcessToken(HANDLE p_hProcess, DWORD p_dwDesiredAccess, HANDLE* p_phToken);
// The privilege's LUID, as Windows numbers them; ERROR_NO_SUCH_PRIVILEGE for an unknown name.
// Only the local computer (a null or empty system name).
BOOL LookupPrivilegeValue(const wchar_t* p_pszSystemName, const wchar_t* p_pszName, LUID* p_pLuid);
// TRUE also when some privileges are not held: then GetLastError is ERROR_NOT_ALL_ASSIGNED.
// The token handle needs TOKEN_ADJUST_PRIVILEGES (and TOKEN_QUERY for the previous state).
BOOL AdjustTokenPrivileges(HANDLE p_hToken, BOOL p_bDisableAllPrivileges,
                           TOKEN_PRIVILEGES* p_pNewState, DWORD p_dwBufferLength,
                           TOKEN_PRIVILEGES* p_pPreviousState, DWORD* p_pdwReturnLength);

namespace token {
// Whether the process token holds the privilege enabled, for the calls that need it.
bool IsPrivilegeEnabled(const wchar_t* p_pszName);
} // namespace token

} // namespace win
