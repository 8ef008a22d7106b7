/*
 * Builds absolute security descriptors and reads descriptors of both forms. The setters go through
 * Absolute, which turns away self-relative ones; the getters go through Locate, which brings
 * either form down to one control word and four pointers. SIDs and lists are not copied on the
 * way, so the caller's memory must outlive an absolute descriptor that points to it. Fresh memory
 * has to pass through InitializeSecurityDescriptor first, because the setters test the revision.
 * Only the validity and length calls read the parts themselves, through ReadDescriptor.
 */
#include "win/security/Descriptors.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/security/SecurityDescriptor.h"
#include "win/security/Sid.h"

#include <cstring>

namespace win {

namespace {

// Borrowed pointers, either the caller's own or places inside the descriptor; null stands for a
// part that is not there.
struct Parts {
    WORD wControl = 0;
    void* pOwner = nullptr;
    void* pGroup = nullptr;
    void* pSacl = nullptr;
    void* pDacl = nullptr;
};

// Where the parts of a descriptor of either form are; false for one of another revision.
bool Locate(PSECURITY_DESCRIPTOR p_pDescriptor, Parts& p_out) {
    auto* l_p = static_cast<BYTE*>(p_pDescriptor);
    if (!l_p || l_p[0] != SECURITY_DESCRIPTOR_REVISION) return false;
    // The control word sits at byte 2 in both forms, so it can be read before the form is known.
    std::memcpy(&p_out.wControl, l_p + 2, 2);
    if (!(p_out.wControl & SE_SELF_RELATIVE)) {
        auto* l_pAbs = static_cast<SECURITY_DESCRIPTOR*>(p_pDescriptor);
        p_out.pOwner = l_pAbs->Owner;
        p_out.pGroup = l_pAbs->Group;
        p_out.pSacl = l_pAbs->Sacl;
        p_out.pDacl = l_pAbs->Dacl;
        return true;
    }
    // The order follows the self-relative header: owner at byte 4, group at 8, SACL at 12, DACL at
    // 16. Offsets count from the start of the descriptor, so 20 is the first byte after the
    // header, and 0 means no such part.
    void** l_targets[] = {&p_out.pOwner, &p_out.pGroup, &p_out.pSacl, &p_out.pDacl};
    for (int l_n = 0; l_n < 4; ++l_n) {
        DWORD l_nOffset;
        std::memcpy(&l_nOffset, l_p + 4 + 4 * l_n, 4);
        *l_targets[l_n] = l_nOffset ? l_p + l_nOffset : nullptr;
    }
    return true;
}

// A self-relative descriptor has 4-byte offsets where an absolute one has pointers, so storing a
// pointer there would overwrite its layout.
SECURITY_DESCRIPTOR* Absolute(PSECURITY_DESCRIPTOR p_pDescriptor) {
    auto* l_p = static_cast<SECURITY_DESCRIPTOR*>(p_pDescriptor);
    if (!l_p || l_p->Revision != SECURITY_DESCRIPTOR_REVISION || (l_p->Control & SE_SELF_RELATIVE))
        return nullptr;
    return l_p;
}

BOOL Succeed() {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Owner and group differ only in the field and the flag. The SID is stored unread, and null takes
// the part away.
BOOL SetSid(PSECURITY_DESCRIPTOR p_pDescriptor, PSID p_pSid, BOOL p_bDefaulted, bool p_bOwner) {
    SECURITY_DESCRIPTOR* l_p = Absolute(p_pDescriptor);
    if (!l_p) return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    const WORD l_wFlag = p_bOwner ? SE_OWNER_DEFAULTED : SE_GROUP_DEFAULTED;
    (p_bOwner ? l_p->Owner : l_p->Group) = p_pSid;
    // Only the one flag changes. Control 0x0004 with a defaulted owner becomes 0x0005, and a later
    // call without the default brings back 0x0004.
    l_p->Control =
        static_cast<WORD>(p_bDefaulted ? (l_p->Control | l_wFlag) : (l_p->Control & ~l_wFlag));
    return Succeed();
}

BOOL GetSid(PSECURITY_DESCRIPTOR p_pDescriptor, PSID* p_ppSid, BOOL* p_pbDefaulted, bool p_bOwner) {
    Parts l_parts;
    // The outputs are written only once both checks have passed.
    if (!p_ppSid || !p_pbDefaulted) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!Locate(p_pDescriptor, l_parts)) return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    *p_ppSid = p_bOwner ? l_parts.pOwner : l_parts.pGroup;
    *p_pbDefaulted = (l_parts.wControl & (p_bOwner ? SE_OWNER_DEFAULTED : SE_GROUP_DEFAULTED)) != 0;
    return Succeed();
}

} // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR p_pDescriptor, DWORD p_dwRevision) {
    if (!p_pDescriptor) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_dwRevision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION, FALSE);
    // Every field is reset, so a descriptor used before loses its pointers; what they led to is
    // not freed.
    auto* l_p = static_cast<SECURITY_DESCRIPTOR*>(p_pDescriptor);
    *l_p = SECURITY_DESCRIPTOR();
    l_p->Revision = SECURITY_DESCRIPTOR_REVISION;
    return Succeed();
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR p_pDescriptor) {
    security::DescriptorParts l_parts;
    if (!security::ReadDescriptor(p_pDescriptor, l_parts))
        return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    return Succeed();
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR p_pDescriptor, BOOL p_bDaclPresent,
                               PACL p_pDacl, BOOL p_bDaclDefaulted) {
    SECURITY_DESCRIPTOR* l_p = Absolute(p_pDescriptor);
    if (!l_p) return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    // Both flags are cleared first, so an earlier default mark does not outlive the list it
    // described. Other control bits stay.
    WORD l_w = static_cast<WORD>(l_p->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (p_bDaclPresent) {
        l_w |= SE_DACL_PRESENT;
        if (p_bDaclDefaulted) l_w |= SE_DACL_DEFAULTED;
        // Null is allowed here and means a present but null DACL, which Windows takes as full
        // access for everyone. It differs from an absent DACL only by the present flag.
        l_p->Dacl = p_pDacl;
    } else {
        l_p->Dacl = nullptr;
    }
    l_p->Control = l_w;
    return Succeed();
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR p_pDescriptor, PSID p_pOwner,
                                BOOL p_bOwnerDefaulted) {
    return SetSid(p_pDescriptor, p_pOwner, p_bOwnerDefaulted, true);
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR p_pDescriptor, PSID p_pGroup,
                                BOOL p_bGroupDefaulted) {
    return SetSid(p_pDescriptor, p_pGroup, p_bGroupDefaulted, false);
}

// The list is handed out only when the present flag is set. A null list can therefore mean absent
// or present but null, and the caller must look at the flag to tell which.
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR p_pDescriptor, BOOL* p_pbDaclPresent,
                               PACL* p_ppDacl, BOOL* p_pbDaclDefaulted) {
    Parts l_parts;
    if (!p_pbDaclPresent || !p_ppDacl || !p_pbDaclDefaulted)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!Locate(p_pDescriptor, l_parts)) return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    *p_pbDaclPresent = (l_parts.wControl & SE_DACL_PRESENT) != 0;
    *p_ppDacl = *p_pbDaclPresent ? static_cast<PACL>(l_parts.pDacl) : nullptr;
    *p_pbDaclDefaulted = (l_parts.wControl & SE_DACL_DEFAULTED) != 0;
    return Succeed();
}

BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR p_pDescriptor, PSID* p_ppOwner,
                                BOOL* p_pbOwnerDefaulted) {
    return GetSid(p_pDescriptor, p_ppOwner, p_pbOwnerDefaulted, true);
}

BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR p_pDescriptor, PSID* p_ppGroup,
                                BOOL* p_pbGroupDefaulted) {
    return GetSid(p_pDescriptor, p_ppGroup, p_pbGroupDefaulted, false);
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR p_pDescriptor,
                                  SECURITY_DESCRIPTOR_CONTROL* p_pControl, DWORD* p_pdwRevision) {
    Parts l_parts;
    if (!p_pControl || !p_pdwRevision) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!Locate(p_pDescriptor, l_parts)) return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    *p_pControl = l_parts.wControl;
    *p_pdwRevision = SECURITY_DESCRIPTOR_REVISION;
    return Succeed();
}

// The self-relative form is really built and measured, so an absolute descriptor gets the size its
// packed copy would need. A malformed one gives 0.
DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR p_pDescriptor) {
    security::DescriptorParts l_parts;
    if (!security::ReadDescriptor(p_pDescriptor, l_parts)) return 0;
    return static_cast<DWORD>(security::BuildDescriptor(l_parts).size());
}

} // namespace win
