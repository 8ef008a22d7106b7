#pragma once
// Security descriptors built and read by their parts, as Windows does it: an absolute one is
// made in the caller's memory and points to the caller's SIDs and lists; a self-relative one
// (what the conversions and the Get... calls hand out) holds its parts in itself.

#include "win/security/SecurityTypes.h"

namespace win {

// An absolute descriptor without owner, group or lists. Only SECURITY_DESCRIPTOR_REVISION.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR p_pDescriptor, DWORD p_dwRevision);
// Revision, parts inside a self-relative one, SIDs and lists well formed.
BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR p_pDescriptor);
// The setters need an absolute descriptor (ERROR_INVALID_SECURITY_DESCR otherwise).
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR p_pDescriptor, BOOL p_bDaclPresent,
                               PACL p_pDacl, BOOL p_bDaclDefaulted);
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR p_pDescriptor, PSID p_pOwner,
                                BOOL p_bOwnerDefaulted);
BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR p_pDescriptor, PSID p_pGroup,
                                BOOL p_bGroupDefaulted);
// The parts in place, of either form.
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR p_pDescriptor, BOOL* p_pbDaclPresent,
                               PACL* p_ppDacl, BOOL* p_pbDaclDefaulted);
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR p_pDescriptor, PSID* p_ppOwner,
                                BOOL* p_pbOwnerDefaulted);
BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR p_pDescriptor, PSID* p_ppGroup,
                                BOOL* p_pbGroupDefaulted);
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR p_pDescriptor,
                                  SECURITY_DESCRIPTOR_CONTROL* p_pControl, DWORD* p_pdwRevision);
// The bytes of the self-relative form.
DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR p_pDescriptor);

} // namespace win
