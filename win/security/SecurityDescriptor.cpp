/*
 * Converts security descriptors between their byte form and DescriptorParts, which holds each SID
 * and ACL as a separate byte string. Descriptors in memory and stored ones take the same path: the
 * output is reset, the parts are copied by the lengths they declare, and CheckParts then decides
 * whether the result is well formed. BuildDescriptor writes the self-relative form back. Selecting
 * and replacing parts works on descriptors already read, and both go through MergeControl so that
 * a list and its control bits move together.
 */
#include "win/security/SecurityDescriptor.h"

#include "win/security/Acl.h"
#include "win/security/Sid.h"

#include <cstring>

namespace win::security {

namespace {

// One revision byte, one reserved byte, the control word and four DWORD offsets: 1 + 1 + 2 + 4 * 4
// = 20.
constexpr size_t kHeaderSize = 20;
// The control bits that travel with the SACL; 0x0800 and 0x2000 are SE_SACL_AUTO_INHERITED and
// SE_SACL_PROTECTED. A bit outside this mask and the next keeps its old value in MergeControl.
constexpr WORD kSaclControl = SE_SACL_PRESENT | 0x0020 | 0x0800 | 0x2000;
constexpr WORD kDaclControl = SE_DACL_PRESENT | 0x0008 | 0x0400 | 0x1000;

// Copies the value out because a part may start at any byte, where a direct typed read could be
// misaligned.
template <typename T> T Load(const BYTE* p_p) {
    T l_v;
    std::memcpy(&l_v, p_p, sizeof l_v);
    return l_v;
}

// Byte 1 is the sub-authority count, so a SID with two of them is 8 + 4 * 2 = 16 bytes long.
// Nothing is checked here.
size_t SidLength(const BYTE* p_pSid) {
    return 8 + 4 * static_cast<size_t>(p_pSid[1]);
}

size_t AclLength(const BYTE* p_pAcl) {
    return Load<WORD>(p_pAcl + 2);
}

// A part of a self-relative descriptor held in p_nSize bytes (unbounded when 0).
bool TakePart(const BYTE* p_pBase, size_t p_nSize, DWORD p_nOffset, bool p_bSid,
              std::string& p_out) {
    // Offset 0 means the part is absent, which is a success with p_out left empty.
    if (!p_nOffset) return true;
    // Both a SID and an ACL header are 8 bytes, enough to read their lengths.
    // In size_t: an offset near 4 GB plus 8 must not wrap to a small one.
    if (p_nSize && (p_nOffset < kHeaderSize || size_t{p_nOffset} + 8 > p_nSize)) return false;
    const BYTE* l_p = p_pBase + p_nOffset;
    size_t l_nLength = p_bSid ? SidLength(l_p) : AclLength(l_p);
    // An ACL may declare fewer bytes than its own header, hence the lower limit. With 40 bytes in
    // all, a 16-byte SID at offset 28 would end at 44 and is refused.
    if (l_nLength < 8 || (p_nSize && p_nOffset + l_nLength > p_nSize)) return false;
    p_out.assign(reinterpret_cast<const char*>(l_p), l_nLength);
    return true;
}

// Pointers come without a size, so the length the part declares is the only bound; null means
// absent.
bool TakeAbsolute(const BYTE* p_p, bool p_bSid, std::string& p_out) {
    if (!p_p) return true;
    size_t l_nLength = p_bSid ? SidLength(p_p) : AclLength(p_p);
    if (l_nLength < 8) return false;
    p_out.assign(reinterpret_cast<const char*>(p_p), l_nLength);
    return true;
}

// The SIDs valid, the lists well formed: what a descriptor must be before it is stored.
bool CheckParts(const DescriptorParts& p_parts) {
    SidBytes l_sid;
    std::vector<Ace> l_aces;
    // Empty parts must be skipped: ReadSid takes a size of 0 as unbounded, not as no bytes.
    for (const std::string* l_pSid : {&p_parts.owner, &p_parts.group})
        if (!l_pSid->empty() && !ReadSid(l_pSid->data(), l_sid, l_pSid->size())) return false;
    for (const std::string* l_pAcl : {&p_parts.sacl, &p_parts.dacl})
        if (!l_pAcl->empty() && !ParseAcl(l_pAcl->data(), l_aces)) return false;
    return true;
}

bool ReadSelfRelative(const BYTE* p_p, size_t p_nSize, DescriptorParts& p_out) {
    if (p_p[0] != 1) return false;
    // The bit describes the encoding and not the content, so it is dropped here and
    // BuildDescriptor sets it again.
    p_out.wControl = Load<WORD>(p_p + 2) & static_cast<WORD>(~SE_SELF_RELATIVE);
    return TakePart(p_p, p_nSize, Load<DWORD>(p_p + 4), true, p_out.owner) &&
           TakePart(p_p, p_nSize, Load<DWORD>(p_p + 8), true, p_out.group) &&
           TakePart(p_p, p_nSize, Load<DWORD>(p_p + 12), false, p_out.sacl) &&
           TakePart(p_p, p_nSize, Load<DWORD>(p_p + 16), false, p_out.dacl) && CheckParts(p_out);
}

} // namespace

// On false, p_out may already hold some of the parts, so callers must use it only after true.
bool ReadDescriptor(const void* p_pDescriptor, DescriptorParts& p_out) {
    p_out = DescriptorParts();
    const BYTE* l_p = static_cast<const BYTE*>(p_pDescriptor);
    if (!l_p || l_p[0] != 1) return false;
    WORD l_wControl = Load<WORD>(l_p + 2);
    if (l_wControl & SE_SELF_RELATIVE) return ReadSelfRelative(l_p, 0, p_out);
    // The absolute form holds pointers, aligned after the four header bytes.
    struct Absolute {
        BYTE bRevision, bSbz1;
        WORD wControl;
        const BYTE *pOwner, *pGroup, *pSacl, *pDacl;
    };
    Absolute l_abs;
    // Copied only once the self-relative bit is known to be clear: that form can be as short as 20
    // bytes, less than this struct takes with 64-bit pointers.
    std::memcpy(&l_abs, l_p, sizeof l_abs);
    p_out.wControl = l_wControl;
    // A list pointer counts only with its present bit; without the bit it is never followed,
    // whatever it holds.
    return TakeAbsolute(l_abs.pOwner, true, p_out.owner) &&
           TakeAbsolute(l_abs.pGroup, true, p_out.group) &&
           TakeAbsolute((l_wControl & SE_SACL_PRESENT) ? l_abs.pSacl : nullptr, false,
                        p_out.sacl) &&
           TakeAbsolute((l_wControl & SE_DACL_PRESENT) ? l_abs.pDacl : nullptr, false,
                        p_out.dacl) &&
           CheckParts(p_out);
}

bool ParseDescriptor(const std::string& p_bytes, DescriptorParts& p_out) {
    p_out = DescriptorParts();
    if (p_bytes.empty()) return true;
    // ReadSelfRelative loads the offsets up to byte 19 unchecked, so the whole header must be
    // there first.
    if (p_bytes.size() < kHeaderSize) return false;
    return ReadSelfRelative(reinterpret_cast<const BYTE*>(p_bytes.data()), p_bytes.size(), p_out);
}

std::string BuildDescriptor(const DescriptorParts& p_parts) {
    std::string l_out(kHeaderSize, '\0');
    WORD l_wControl = static_cast<WORD>(p_parts.wControl | SE_SELF_RELATIVE);
    // Appends one part and writes its offset into the header. With a 16-byte owner, no group, no
    // SACL and a DACL, the offsets are 20, 0, 0 and 36. The header is indexed after the append
    // because growing the string may move its buffer.
    auto l_put = [&](size_t p_nAt, const std::string& p_part) {
        DWORD l_nOffset = 0;
        if (!p_part.empty()) {
            l_nOffset = static_cast<DWORD>(l_out.size());
            l_out += p_part;
        }
        std::memcpy(&l_out[p_nAt], &l_nOffset, 4);
    };
    l_out[0] = 1;
    std::memcpy(&l_out[2], &l_wControl, 2);
    l_put(4, p_parts.owner);
    l_put(8, p_parts.group);
    l_put(12, p_parts.sacl);
    l_put(16, p_parts.dacl);
    return l_out;
}

// Keeps the control bits that belong to each list with that list.
WORD MergeControl(WORD p_wOld, WORD p_wNew, bool p_bSacl, bool p_bDacl) {
    WORD l_w = p_wOld;
    if (p_bSacl) l_w = static_cast<WORD>((l_w & ~kSaclControl) | (p_wNew & kSaclControl));
    // With old 0x0014, new 0x1004 and only the DACL named, 0x0010 stays from the old word and
    // 0x1004 comes in, giving 0x1014.
    if (p_bDacl) l_w = static_cast<WORD>((l_w & ~kDaclControl) | (p_wNew & kDaclControl));
    return l_w;
}

DescriptorParts SelectParts(const DescriptorParts& p_stored, SECURITY_INFORMATION p_si) {
    DescriptorParts l_out;
    if (p_si & OWNER_SECURITY_INFORMATION) l_out.owner = p_stored.owner;
    if (p_si & GROUP_SECURITY_INFORMATION) l_out.group = p_stored.group;
    if (p_si & SACL_SECURITY_INFORMATION) l_out.sacl = p_stored.sacl;
    if (p_si & DACL_SECURITY_INFORMATION) l_out.dacl = p_stored.dacl;
    // Starting from 0 leaves out the bits of lists not asked for. A NULL list still shows, since
    // its present bit is copied although its bytes are empty.
    l_out.wControl = MergeControl(0, p_stored.wControl, p_si & SACL_SECURITY_INFORMATION,
                                  p_si & DACL_SECURITY_INFORMATION);
    return l_out;
}

// A part that is named but empty in p_new clears the stored one.
void ReplaceParts(DescriptorParts& p_stored, const DescriptorParts& p_new,
                  SECURITY_INFORMATION p_si) {
    if (p_si & OWNER_SECURITY_INFORMATION) p_stored.owner = p_new.owner;
    if (p_si & GROUP_SECURITY_INFORMATION) p_stored.group = p_new.group;
    if (p_si & SACL_SECURITY_INFORMATION) p_stored.sacl = p_new.sacl;
    if (p_si & DACL_SECURITY_INFORMATION) p_stored.dacl = p_new.dacl;
    p_stored.wControl =
        MergeControl(p_stored.wControl, p_new.wControl, p_si & SACL_SECURITY_INFORMATION,
                     p_si & DACL_SECURITY_INFORMATION);
}

} // namespace win::security
