#pragma once
// Access control lists: built entry by entry in the caller's buffer, as Windows builds them.

#include "win/security/SecurityTypes.h"
#include "win/security/Sid.h"

#include <string>
#include <vector>

namespace win {

// ERROR_INSUFFICIENT_BUFFER when the header does not fit; only ACL_REVISION.
BOOL InitializeAcl(PACL p_pAcl, DWORD p_nAclLength, DWORD p_dwAclRevision);
BOOL IsValidAcl(PACL p_pAcl);
// Appends an entry; ERROR_ALLOTTED_SPACE_EXCEEDED when the list's size has no room for it.
BOOL AddAccessAllowedAce(PACL p_pAcl, DWORD p_dwAceRevision, DWORD p_dwAccessMask, PSID p_pSid);
BOOL AddAccessAllowedAceEx(PACL p_pAcl, DWORD p_dwAceRevision, DWORD p_dwAceFlags,
                           DWORD p_dwAccessMask, PSID p_pSid);
BOOL AddAccessDeniedAce(PACL p_pAcl, DWORD p_dwAceRevision, DWORD p_dwAccessMask, PSID p_pSid);
BOOL AddAccessDeniedAceEx(PACL p_pAcl, DWORD p_dwAceRevision, DWORD p_dwAceFlags,
                          DWORD p_dwAccessMask, PSID p_pSid);
// The entry in place, inside the list.
BOOL GetAce(PACL p_pAcl, DWORD p_nAceIndex, void** p_ppAce);

namespace security {

struct Ace {
    BYTE bType = ACCESS_ALLOWED_ACE_TYPE;
    BYTE bFlags = 0;
    DWORD dwMask = 0;
    SidBytes sid;
    std::string other; // the body of an entry of another type, kept as it is
};

// The entries of a list in memory, checked: sizes inside the list, valid SIDs.
bool ParseAcl(const void* p_pAcl, std::vector<Ace>& p_out);
std::string BuildAcl(const std::vector<Ace>& p_aces);

} // namespace security

} // namespace win
