#pragma once
// Access tokens. The process token is that of the account machine.ini [Machine] UserName
// names (made at first use, an administrator): its user SID, its groups (Everyone, the local
// groups that hold it, INTERACTIVE, Authenticated Users, LOCAL) and its privileges. With
// [Machine] FilteredToken=1 the token is filtered as a limited administrator's is:
// Administrators is held for denying only, so nothing that asks for it is granted.
//
// The token holds SeBackupPrivilege, SeRestorePrivilege and SeShutdownPrivilege, present but
// disabled, as an administrator's token has them; AdjustTokenPrivileges enables them.
// machine.ini can withhold any of them:
//
//   [Privileges]
//   Withheld=SeBackupPrivilege, SeRestorePrivilege
//
// A withheld privilege cannot be enabled (ERROR_NOT_ALL_ASSIGNED), so a test can show what a
// call that needs it does without it. The token starts afresh for each machine attached, and
// its groups stay as they were then (as a logon's do) until the next attach. Privileges belong
// to the process: a duplicate shares them. No thread impersonates, so no thread has a token.

#include "win/core/Types.h"
#include "win/security/SecurityTypes.h"

#include <string>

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

constexpr DWORD LOGON32_LOGON_INTERACTIVE = 2;
constexpr DWORD LOGON32_LOGON_NETWORK = 3;
constexpr DWORD LOGON32_LOGON_BATCH = 4;
constexpr DWORD LOGON32_LOGON_SERVICE = 5;
constexpr DWORD LOGON32_PROVIDER_DEFAULT = 0;

constexpr DWORD ERROR_GENERIC_NOT_MAPPED = 1360;

// Only the own process (the GetCurrentProcess pseudo handle). The token handle is closed with
// CloseHandle.
BOOL OpenProcessToken(HANDLE p_hProcess, DWORD p_dwDesiredAccess, HANDLE* p_phToken);
// The calling thread (GetCurrentThread): ERROR_NO_TOKEN, since no thread impersonates.
BOOL OpenThreadToken(HANDLE p_hThread, DWORD p_dwDesiredAccess, BOOL p_bOpenAsSelf,
                     HANDLE* p_phToken);
// An impersonation token of the same user and groups, with TOKEN_IMPERSONATE and TOKEN_QUERY
// access; the source needs TOKEN_DUPLICATE.
BOOL DuplicateToken(HANDLE p_hExisting, SECURITY_IMPERSONATION_LEVEL p_level, HANDLE* p_phNew);
// TokenUser, TokenGroups, TokenPrivileges, TokenType, TokenImpersonationLevel. A short or null
// buffer gives ERROR_INSUFFICIENT_BUFFER with the size needed; the token needs TOKEN_QUERY.
BOOL GetTokenInformation(HANDLE p_hToken, TOKEN_INFORMATION_CLASS p_class, void* p_pInfo,
                         DWORD p_nLength, DWORD* p_pnReturnLength);
// A primary token of a local account. ERROR_LOGON_FAILURE for an unknown account or a wrong
// password, ERROR_ACCOUNT_DISABLED, ERROR_PASSWORD_EXPIRED; the domain is null, "." or this
// computer's name.
BOOL LogonUser(const wchar_t* p_pszUser, const wchar_t* p_pszDomain, const wchar_t* p_pszPassword,
               DWORD p_dwLogonType, DWORD p_dwProvider, HANDLE* p_phToken);

// The privilege's LUID, as Windows numbers them; ERROR_NO_SUCH_PRIVILEGE for an unknown name.
// Only the local computer (a null or empty system name).
BOOL LookupPrivilegeValue(const wchar_t* p_pszSystemName, const wchar_t* p_pszName, LUID* p_pLuid);
// The privilege's name as Windows spells it; a short buffer gives ERROR_INSUFFICIENT_BUFFER and
// the characters needed without the NUL.
BOOL LookupPrivilegeName(const wchar_t* p_pszSystemName, const LUID* p_pLuid, wchar_t* p_pszName,
                         DWORD* p_pcchName);
// TRUE also when some privileges are not held: then GetLastError is ERROR_NOT_ALL_ASSIGNED.
// The token handle needs TOKEN_ADJUST_PRIVILEGES (and TOKEN_QUERY for the previous state).
BOOL AdjustTokenPrivileges(HANDLE p_hToken, BOOL p_bDisableAllPrivileges,
                           TOKEN_PRIVILEGES* p_pNewState, DWORD p_dwBufferLength,
                           TOKEN_PRIVILEGES* p_pPreviousState, DWORD* p_pdwReturnLength);

// Whether the descriptor's DACL grants the token the access: only an impersonation token
// (ERROR_NO_IMPERSONATION_TOKEN), a descriptor with owner and group
// (ERROR_INVALID_SECURITY_DESCR), an access without generic rights (ERROR_GENERIC_NOT_MAPPED).
// The answer is in *p_pbAccessStatus; a denial sets ERROR_ACCESS_DENIED.
BOOL AccessCheck(PSECURITY_DESCRIPTOR p_pDescriptor, HANDLE p_hClientToken, DWORD p_dwDesiredAccess,
                 const GENERIC_MAPPING* p_pMapping, PRIVILEGE_SET* p_pPrivilegeSet,
                 DWORD* p_pnPrivilegeSetLength, DWORD* p_pdwGrantedAccess, BOOL* p_pbAccessStatus);
void MapGenericMask(DWORD* p_pdwAccessMask, const GENERIC_MAPPING* p_pMapping);

namespace token {
// Whether the process token holds the privilege enabled, for the calls that need it.
bool IsPrivilegeEnabled(const wchar_t* p_pszName);
// Whether the process runs with an administrator's rights: its token holds BUILTIN\Administrators
// enabled (a filtered token does not). What Windows asks before a change to the machine's
// accounts, rights or shares, a raw socket or an added address.
bool IsAdministrator();
// From now on the process token is the local system's (an administrator): for the machine
// tool, which changes a machine as its owner whatever account the program runs as.
void UseSystemAccount();
// The text of the process token's user SID, the key of HKEY_CURRENT_USER below HKEY_USERS;
// empty when the accounts cannot be read.
std::wstring UserSidText();
} // namespace token

} // namespace win
