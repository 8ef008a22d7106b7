#pragma once
// The local accounts and local groups of this computer, through the network-management calls.
// The server is null, empty or this computer's name (ERROR_BAD_NETPATH for another).
// Changes need an administrator's token (ERROR_ACCESS_DENIED); each is one transaction, so a
// refused one changes nothing. Names are compared without regard to case.
//
// Passwords are kept only as hashes, never handed out (the password fields read null). A new
// account joins Users, as on Windows. machine.ini [Security]: MinPasswordLength (0) refuses
// shorter passwords with NERR_PasswordTooShort unless the account has UF_PASSWD_NOTREQD;
// EnumBatch (unlimited) cuts the batches of NetUserEnum, so callers meet ERROR_MORE_DATA.

#include "win/security/NetTypes.h"

namespace win {

// Levels 0, 1 and 2, in RID order. ERROR_MORE_DATA while accounts are left: call again with
// the resume handle, which stays good when accounts are deleted meanwhile.
NET_API_STATUS NetUserEnum(const wchar_t* p_pszServer, DWORD p_dwLevel, DWORD p_dwFilter,
                           BYTE** p_ppBuffer, DWORD p_dwPrefMaxLen, DWORD* p_pdwEntriesRead,
                           DWORD* p_pdwTotalEntries, DWORD* p_pdwResumeHandle);
// Levels 0, 1, 2 and 4; NERR_UserNotFound.
NET_API_STATUS NetUserGetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszUserName,
                              DWORD p_dwLevel, BYTE** p_ppBuffer);
// Levels 1 and 4: password (null keeps it), home folder, comment, flags, script path, and at
// level 4 the full name and the password-expired mark. The name field is not used.
NET_API_STATUS NetUserSetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszUserName,
                              DWORD p_dwLevel, BYTE* p_pBuffer, DWORD* p_pdwParmErr);
// Level 1, privilege USER_PRIV_USER. NERR_UserExists, NERR_GroupExists (the name of a group),
// NERR_PasswordTooShort; ERROR_INVALID_PARAMETER with the field in *p_pdwParmErr.
NET_API_STATUS NetUserAdd(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE* p_pBuffer,
                          DWORD* p_pdwParmErr);
// NERR_UserNotFound; ERROR_SPECIAL_ACCOUNT for Administrator and Guest.
NET_API_STATUS NetUserDel(const wchar_t* p_pszServer, const wchar_t* p_pszUserName);
// Level 0: the local groups that hold the account, in name order (there are no global
// groups here, so LG_INCLUDE_INDIRECT adds none).
NET_API_STATUS NetUserGetLocalGroups(const wchar_t* p_pszServer, const wchar_t* p_pszUserName,
                                     DWORD p_dwLevel, DWORD p_dwFlags, BYTE** p_ppBuffer,
                                     DWORD p_dwPrefMaxLen, DWORD* p_pdwEntriesRead,
                                     DWORD* p_pdwTotalEntries);

// Levels 0 and 1. ERROR_ALIAS_EXISTS; NERR_UserExists for a user's name.
NET_API_STATUS NetLocalGroupAdd(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE* p_pBuffer,
                                DWORD* p_pdwParmErr);
// Its members go with it. NERR_GroupNotFound; ERROR_SPECIAL_ACCOUNT for the BUILTIN ones.
NET_API_STATUS NetLocalGroupDel(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName);
// Levels 0 (SIDs) and 3 (names, "DOMAIN\name" or "name"), all or none: NERR_GroupNotFound,
// ERROR_NO_SUCH_MEMBER, ERROR_INVALID_MEMBER (a group), ERROR_MEMBER_IN_ALIAS.
NET_API_STATUS NetLocalGroupAddMembers(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName,
                                       DWORD p_dwLevel, BYTE* p_pBuffer, DWORD p_dwTotalEntries);
// Levels 0 and 1, in name order, in one batch.
NET_API_STATUS NetLocalGroupEnum(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE** p_ppBuffer,
                                 DWORD p_dwPrefMaxLen, DWORD* p_pdwEntriesRead,
                                 DWORD* p_pdwTotalEntries, DWORD_PTR* p_pResumeHandle);
// Levels 0 (SIDs) and 3 (names), in one batch; a member whose account is gone reads as its
// SID text.
NET_API_STATUS NetLocalGroupGetMembers(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName,
                                       DWORD p_dwLevel, BYTE** p_ppBuffer, DWORD p_dwPrefMaxLen,
                                       DWORD* p_pdwEntriesRead, DWORD* p_pdwTotalEntries,
                                       DWORD_PTR* p_pResumeHandle);
// Levels 0 and 1.
NET_API_STATUS NetLocalGroupGetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName,
                                    DWORD p_dwLevel, BYTE** p_ppBuffer);
// Levels 1 and 1002: the comment.
NET_API_STATUS NetLocalGroupSetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName,
                                    DWORD p_dwLevel, BYTE* p_pBuffer, DWORD* p_pdwParmErr);

} // namespace win
