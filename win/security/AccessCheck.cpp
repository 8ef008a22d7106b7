/*
 * Decides whether an impersonation token gets the rights it asks for on an object. AccessCheck
 * first validates the token, the arguments and the descriptor, then walks the access list, where
 * Matches picks the entries that apply and MapGenericMask turns their generic bits into the
 * object's own. The return value says only that the check ran; the verdict is in the access status
 * and the last error.
 */
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/security/Acl.h"
#include "win/security/SecurityDescriptor.h"
#include "win/security/Token.h"
#include "win/security/TokenObject.h"

namespace win {

namespace {

constexpr DWORD kGenericRights = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;

// Whether an entry for the SID applies to the token: the user, or a group it holds enabled;
// a group held for denying only counts for denying entries alone.
bool Matches(const security::TokenIdentity& p_id, const security::SidBytes& p_sid, bool p_bDeny) {
    // The user's own SID counts for granting and denying alike.
    if (p_sid == p_id.user) return true;
    for (const auto& l_group : p_id.groups) {
        if (l_group.first != p_sid) continue;
        // Tested before the enabled bit, so a group with both attributes can only deny. The first
        // group with the SID decides.
        if (l_group.second & SE_GROUP_USE_FOR_DENY_ONLY) return p_bDeny;
        return (l_group.second & SE_GROUP_ENABLED) != 0;
    }
    return false;
}

} // namespace

// Bits that are not generic are kept: GENERIC_READ | READ_CONTROL becomes GenericRead |
// READ_CONTROL.
void MapGenericMask(DWORD* p_pdwAccessMask, const GENERIC_MAPPING* p_pMapping) {
    if (!p_pdwAccessMask || !p_pMapping) return;
    DWORD l_dw = *p_pdwAccessMask;
    if (l_dw & GENERIC_READ) l_dw |= p_pMapping->GenericRead;
    if (l_dw & GENERIC_WRITE) l_dw |= p_pMapping->GenericWrite;
    if (l_dw & GENERIC_EXECUTE) l_dw |= p_pMapping->GenericExecute;
    if (l_dw & GENERIC_ALL) l_dw |= p_pMapping->GenericAll;
    *p_pdwAccessMask = l_dw & ~kGenericRights;
}

BOOL AccessCheck(PSECURITY_DESCRIPTOR p_pDescriptor, HANDLE p_hClientToken, DWORD p_dwDesiredAccess,
                 const GENERIC_MAPPING* p_pMapping, PRIVILEGE_SET* p_pPrivilegeSet,
                 DWORD* p_pnPrivilegeSetLength, DWORD* p_pdwGrantedAccess, BOOL* p_pbAccessStatus) {
    auto l_pToken = LookupHandleAs<security::TokenObject>(p_hClientToken);
    if (!l_pToken) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (l_pToken->m_type != TokenImpersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN, FALSE);
    if (l_pToken->m_level < SecurityIdentification)
        return Fail(ERROR_BAD_IMPERSONATION_LEVEL, FALSE);
    if (!(l_pToken->m_dwAccess & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (!p_pMapping || !p_pnPrivilegeSetLength || !p_pdwGrantedAccess || !p_pbAccessStatus)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    security::DescriptorParts l_parts;
    // The group is required although the decision below does not use it.
    if (!security::ReadDescriptor(p_pDescriptor, l_parts) || l_parts.owner.empty() ||
        l_parts.group.empty())
        return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    // Callers must run MapGenericMask on the request first.
    if (p_dwDesiredAccess & kGenericRights) return Fail(ERROR_GENERIC_NOT_MAPPED, FALSE);
    if (!p_pPrivilegeSet || *p_pnPrivilegeSetLength < sizeof(PRIVILEGE_SET)) {
        *p_pnPrivilegeSetLength = sizeof(PRIVILEGE_SET);
        return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    // No privilege takes part in the decision, so the set comes back empty.
    p_pPrivilegeSet->PrivilegeCount = 0;
    p_pPrivilegeSet->Control = 0;

    const security::TokenIdentity& l_id = l_pToken->m_identity;
    const bool l_bMaximum = (p_dwDesiredAccess & MAXIMUM_ALLOWED) != 0;
    // A flag, not a right: left in, it would have to be granted by an entry.
    DWORD l_dwWanted = p_dwDesiredAccess & ~MAXIMUM_ALLOWED;
    DWORD l_dwGranted = 0, l_dwDenied = 0;
    if (!(l_parts.wControl & SE_DACL_PRESENT) || l_parts.dacl.empty()) {
        // No list, or a NULL one: everything is granted.
        l_dwGranted = p_pMapping->GenericAll | l_dwWanted;
    } else {
        // A list that parses to no entries grants nothing beyond the owner's two rights. Those are
        // given before the walk, so no entry can deny them.
        std::vector<security::Ace> l_aces;
        if (!security::ParseAcl(l_parts.dacl.data(), l_aces))
            return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
        // The owner may always read and change the descriptor.
        if (Matches(l_id, l_parts.owner, false)) l_dwGranted |= READ_CONTROL | WRITE_DAC;
        // With deny 0x2 then allow 0x3, granted ends as 0x1 and a request for 0x3 fails. In the
        // other order granted is 0x3 and the denial adds nothing.
        for (const auto& l_ace : l_aces) {
            // Such an entry is meant for child objects, not this one.
            if (l_ace.bFlags & INHERIT_ONLY_ACE) continue;
            const bool l_bDeny = l_ace.bType == ACCESS_DENIED_ACE_TYPE;
            if ((!l_bDeny && l_ace.bType != ACCESS_ALLOWED_ACE_TYPE) ||
                !Matches(l_id, l_ace.sid, l_bDeny))
                continue;
            DWORD l_dwMask = l_ace.dwMask;
            MapGenericMask(&l_dwMask, p_pMapping);
            // Entries are read in order: what one grants a later one cannot deny, and back.
            if (l_bDeny)
                l_dwDenied |= l_dwMask & ~l_dwGranted;
            else
                l_dwGranted |= l_dwMask & ~l_dwDenied;
        }
    }
    // Rights named beside MAXIMUM_ALLOWED stay required.
    if (l_bMaximum) l_dwWanted |= l_dwGranted;
    // All or nothing; a request that comes to no rights is refused.
    const bool l_bGranted = l_dwWanted && (l_dwGranted & l_dwWanted) == l_dwWanted;
    *p_pdwGrantedAccess = l_bGranted ? l_dwWanted : 0;
    *p_pbAccessStatus = l_bGranted ? TRUE : FALSE;
    SetLastError(l_bGranted ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
    return TRUE;
}

} // namespace win
