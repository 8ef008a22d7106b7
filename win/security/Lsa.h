#pragma once
// The local security policy's account rights: privileges ("SeBackupPrivilege") and logon
// rights ("SeInteractiveLogonRight") held by a SID. A fresh machine gives Administrators,
// Users and Everyone the rights a fresh Windows gives them. The calls answer NTSTATUS codes;
// LsaNtStatusToWinError turns them into Win32 ones. Opening the policy for changes needs an
// administrator's token (STATUS_ACCESS_DENIED).

#include "win/security/SecurityTypes.h"

namespace win {

using NTSTATUS = LONG;
using LSA_HANDLE = void*;

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS STATUS_NO_MEMORY = static_cast<NTSTATUS>(0xC0000017);
constexpr NTSTATUS STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS STATUS_NO_SUCH_PRIVILEGE = static_cast<NTSTATUS>(0xC0000060);
constexpr NTSTATUS STATUS_INTERNAL_DB_ERROR = static_cast<NTSTATUS>(0xC0000158);

constexpr DWORD POLICY_VIEW_LOCAL_INFORMATION = 0x0001;
constexpr DWORD POLICY_LOOKUP_NAMES = 0x0800;
constexpr DWORD POLICY_CREATE_ACCOUNT = 0x0010;
constexpr DWORD POLICY_ALL_ACCESS = 0x000F0FFF;

struct LSA_UNICODE_STRING {
    WORD Length;        // bytes, without a NUL
    WORD MaximumLength; // bytes of the buffer
    wchar_t* Buffer;
};

struct LSA_OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    LSA_UNICODE_STRING* ObjectName;
    ULONG Attributes;
    void* SecurityDescriptor;
    void* SecurityQualityOfService;
};

// Only this computer (a null system name, or one of no characters).
NTSTATUS LsaOpenPolicy(LSA_UNICODE_STRING* p_pSystemName, LSA_OBJECT_ATTRIBUTES* p_pAttributes,
                       DWORD p_dwDesiredAccess, LSA_HANDLE* p_phPolicy);
NTSTATUS LsaClose(LSA_HANDLE p_hPolicy);
// All or none: an unknown right is STATUS_NO_SUCH_PRIVILEGE and adds nothing.
NTSTATUS LsaAddAccountRights(LSA_HANDLE p_hPolicy, PSID p_pSid, LSA_UNICODE_STRING* p_pRights,
                             ULONG p_nCount);
// Removing a right the SID does not hold is no failure.
NTSTATUS LsaRemoveAccountRights(LSA_HANDLE p_hPolicy, PSID p_pSid, BOOL p_bAllRights,
                                LSA_UNICODE_STRING* p_pRights, ULONG p_nCount);
// In a block freed with LsaFreeMemory; a SID without rights is STATUS_OBJECT_NAME_NOT_FOUND.
NTSTATUS LsaEnumerateAccountRights(LSA_HANDLE p_hPolicy, PSID p_pSid,
                                   LSA_UNICODE_STRING** p_ppRights, ULONG* p_pnCount);
struct LSA_ENUMERATION_INFORMATION {
    PSID Sid;
};
constexpr NTSTATUS STATUS_NO_MORE_ENTRIES = static_cast<NTSTATUS>(0x8000001A);
// The SIDs that hold any right, in one batch (then STATUS_NO_MORE_ENTRIES), in a block freed
// with LsaFreeMemory.
NTSTATUS LsaEnumerateAccounts(LSA_HANDLE p_hPolicy, ULONG* p_pnContext, void** p_ppBuffer,
                              ULONG p_nPreferredMaximumLength, ULONG* p_pnCountReturned);
NTSTATUS LsaFreeMemory(void* p_pBuffer);
ULONG LsaNtStatusToWinError(NTSTATUS p_status);

} // namespace win
