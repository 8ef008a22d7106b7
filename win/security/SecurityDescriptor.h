#pragma once
// Security descriptors as bytes: the parts of a descriptor in memory (self-relative or
// absolute) and its self-relative form, as the registry and the security store keep them.

#include "win/security/SecurityTypes.h"

#include <string>

namespace win::security {

struct DescriptorParts {
    WORD wControl = 0;        // without SE_SELF_RELATIVE
    std::string owner, group; // SIDs; empty when absent
    std::string sacl, dacl;   // ACLs; empty with the present bit is a NULL list
};

// Reads a descriptor in memory, self-relative or absolute. False when it is malformed.
bool ReadDescriptor(const void* p_pDescriptor, DescriptorParts& p_out);
// Reads a stored (self-relative) descriptor; an empty text is the empty descriptor.
bool ParseDescriptor(const std::string& p_bytes, DescriptorParts& p_out);
// The self-relative form.
std::string BuildDescriptor(const DescriptorParts& p_parts);
// The control word after the lists named were replaced by those of p_wNew.
WORD MergeControl(WORD p_wOld, WORD p_wNew, bool p_bSacl, bool p_bDacl);
// The parts of a stored descriptor that p_si names, as the Get... calls hand them out.
DescriptorParts SelectParts(const DescriptorParts& p_stored, SECURITY_INFORMATION p_si);
// Replaces the parts p_si names by those of p_new, as the Set... calls do; the others stay.
void ReplaceParts(DescriptorParts& p_stored, const DescriptorParts& p_new,
                  SECURITY_INFORMATION p_si);

} // namespace win::security
