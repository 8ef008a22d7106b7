#pragma once
// The security descriptor string format, revision 1: "O:sid", "G:sid", "D:flags(entry)...",
// "S:flags" in any order, blanks and line breaks between the parts ignored. Entries are
// "(type;flags;rights;;;sid)": types A and D; flags OI CI NP IO ID; rights as the two-letter
// names (FA FR FW FX, KA KR KW KX, GA GR GW GX, RC SD WD WO and the directory rights) or a
// number ("0x1200a9"); SIDs as text or as an alias (WD BA BU BG PU SY AU IU CO LS NS NU SU LA
// LG). DACL flags P, AR, AI and NO_ACCESS_CONTROL (a NULL DACL); "D:" alone is an empty DACL,
// which grants nothing.
//
// Malformed text fails with ERROR_INVALID_PARAMETER; an alias of an account this computer does
// not have (the domain ones: DA, DU, EA, ...) with ERROR_NONE_MAPPED.

#include "win/security/SecurityTypes.h"
#include "win/security/Sid.h"

#include <string>

namespace win {

constexpr DWORD SDDL_REVISION_1 = 1;

// A self-relative descriptor in a block freed with LocalFree; its size in *p_pnSize when given.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptor(const wchar_t* p_pszText,
                                                         DWORD p_dwRevision,
                                                         PSECURITY_DESCRIPTOR* p_ppDescriptor,
                                                         ULONG* p_pnSize);
// The parts p_si names, as text in a block freed with LocalFree; *p_pnLength (when given) is
// its length with the terminating NUL.
BOOL ConvertSecurityDescriptorToStringSecurityDescriptor(PSECURITY_DESCRIPTOR p_pDescriptor,
                                                         DWORD p_dwRevision,
                                                         SECURITY_INFORMATION p_si,
                                                         wchar_t** p_ppszText, ULONG* p_pnLength);

namespace security {

struct DescriptorParts;

// A SID field: a SID text or an alias. ERROR_INVALID_PARAMETER, ERROR_NONE_MAPPED.
DWORD SidFromSddl(const std::wstring& p_strField, SidBytes& p_out);
// The text of the parts p_si names. With p_bAccountNames, a SID without an alias that names
// an account here is written as "$name$", the form the security settings use.
std::wstring DescriptorToSddl(const DescriptorParts& p_parts, SECURITY_INFORMATION p_si,
                              bool p_bAccountNames = false);

} // namespace security

} // namespace win
