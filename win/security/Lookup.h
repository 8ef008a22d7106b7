#pragma once
// Account names and SIDs of this computer: its users and local groups, the BUILTIN aliases and
// the well-known accounts (Everyone, SYSTEM, INTERACTIVE, Authenticated Users, ...). Only the
// local computer (a null or empty system name, or this computer's).

#include "win/security/SecurityTypes.h"

namespace win {

// "name" or "DOMAIN\name". A buffer too small (or null) gives ERROR_INSUFFICIENT_BUFFER with
// the SID's bytes and the domain's characters (with the NUL) needed; an unknown name
// ERROR_NONE_MAPPED.
BOOL LookupAccountName(const wchar_t* p_pszSystemName, const wchar_t* p_pszAccountName, PSID p_pSid,
                       DWORD* p_pcbSid, wchar_t* p_pszDomain, DWORD* p_pcchDomain,
                       SID_NAME_USE* p_pUse);
// The same sizes rule for the name and the domain; an unknown SID ERROR_NONE_MAPPED.
BOOL LookupAccountSid(const wchar_t* p_pszSystemName, PSID p_pSid, wchar_t* p_pszName,
                      DWORD* p_pcchName, wchar_t* p_pszDomain, DWORD* p_pcchDomain,
                      SID_NAME_USE* p_pUse);

} // namespace win
