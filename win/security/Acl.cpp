/*
 * Translates access control lists between their packed form in memory and vectors of Ace, and
 * edits lists in place in the caller's buffer on top of that. The calls that append or fetch an
 * entry run ParseAcl first, and the offset walk that follows relies on the entry sizes it has
 * checked. A new entry is encoded by BuildAcl as a list of one, then copied in without that list's
 * header. In a list being built, AclSize is the room in the buffer and not the bytes used, so the
 * end of the entries is found anew for each append.
 */
#include "win/security/Acl.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"

#include <cstring>

namespace win {

namespace security {

namespace {

constexpr size_t kAclHeader = sizeof(ACL);
constexpr size_t kAceHeader = sizeof(ACE_HEADER);
constexpr size_t kAceFixed = kAceHeader + 4; // header and mask

// Only these two types are taken apart into mask and SID. The body of another type travels
// untouched in Ace::other, so parsing and rebuilding gives the same bytes.
bool IsSidAce(BYTE p_bType) {
    return p_bType == ACCESS_ALLOWED_ACE_TYPE || p_bType == ACCESS_DENIED_ACE_TYPE;
}

} // namespace

// Bytes after the last entry are accepted, since a list may have room left. On false, p_out can
// still hold the entries read before the bad one.
bool ParseAcl(const void* p_pAcl, std::vector<Ace>& p_out) {
    p_out.clear();
    const BYTE* l_p = static_cast<const BYTE*>(p_pAcl);
    if (!l_p) return false;
    ACL l_acl;
    // Headers are copied out instead of being read through a cast, so the list needs no particular
    // alignment.
    std::memcpy(&l_acl, l_p, kAclHeader);
    if (l_acl.AclRevision < 2 || l_acl.AclRevision > 4 || l_acl.AclSize < kAclHeader) return false;
    size_t l_nAt = kAclHeader;
    for (WORD l_n = 0; l_n < l_acl.AceCount; ++l_n) {
        if (l_nAt + kAceHeader > l_acl.AclSize) return false;
        ACE_HEADER l_header;
        std::memcpy(&l_header, l_p + l_nAt, kAceHeader);
        // The lower bound also keeps the walk moving, as an entry of size 0 would never advance
        // it. With AclSize 28, an entry at 8 of size 20 just fits, while one of size 24 would end
        // at 32 and is refused.
        if (l_header.AceSize < kAceHeader || l_nAt + l_header.AceSize > l_acl.AclSize) return false;
        Ace l_ace;
        l_ace.bType = l_header.AceType;
        l_ace.bFlags = l_header.AceFlags;
        if (IsSidAce(l_header.AceType)) {
            // A SID takes at least 8 bytes (revision, count, six of authority), so the smallest
            // entry here has 16. ReadSid gets the rest of the entry as its limit.
            if (l_header.AceSize < kAceFixed + 8) return false;
            std::memcpy(&l_ace.dwMask, l_p + l_nAt + kAceHeader, 4);
            if (!ReadSid(l_p + l_nAt + kAceFixed, l_ace.sid, l_header.AceSize - kAceFixed))
                return false;
        } else {
            l_ace.other.assign(reinterpret_cast<const char*>(l_p + l_nAt + kAceHeader),
                               l_header.AceSize - kAceHeader);
        }
        p_out.push_back(l_ace);
        l_nAt += l_header.AceSize;
    }
    return true;
}

std::string BuildAcl(const std::vector<Ace>& p_aces) {
    // Room for the header is kept now and filled last, when the total size is known.
    std::string l_out(kAclHeader, '\0');
    for (const auto& l_ace : p_aces) {
        const bool l_bSid = IsSidAce(l_ace.bType);
        ACE_HEADER l_header;
        l_header.AceType = l_ace.bType;
        l_header.AceFlags = l_ace.bFlags;
        // A 12-byte SID gives 4 + 4 + 12 = 20 bytes, and a list with that one entry has 28.
        l_header.AceSize = static_cast<WORD>(
            kAceHeader + (l_bSid ? 4 + ((l_ace.sid.size() + 3) & ~size_t(3)) : l_ace.other.size()));
        size_t l_nAt = l_out.size();
        l_out.resize(l_nAt + l_header.AceSize, '\0');
        std::memcpy(&l_out[l_nAt], &l_header, kAceHeader);
        if (l_bSid) {
            std::memcpy(&l_out[l_nAt + kAceHeader], &l_ace.dwMask, 4);
            std::memcpy(&l_out[l_nAt + kAceFixed], l_ace.sid.data(), l_ace.sid.size());
        } else {
            std::memcpy(&l_out[l_nAt + kAceHeader], l_ace.other.data(), l_ace.other.size());
        }
    }
    ACL l_acl;
    l_acl.AclRevision = ACL_REVISION;
    l_acl.Sbz1 = 0;
    l_acl.AclSize = static_cast<WORD>(l_out.size());
    l_acl.AceCount = static_cast<WORD>(p_aces.size());
    l_acl.Sbz2 = 0;
    std::memcpy(&l_out[0], &l_acl, kAclHeader);
    return l_out;
}

} // namespace security

namespace {

// Where entry p_nIndex starts in a valid list; for the entry count, where the next one goes.
size_t EntryOffset(const BYTE* p_p, DWORD p_nIndex) {
    // Nothing is checked here: ParseAcl must have accepted the list. With two entries of 20 bytes,
    // index 1 gives 28 and index 2 gives 48.
    size_t l_nAt = sizeof(ACL);
    for (DWORD l_n = 0; l_n < p_nIndex; ++l_n) {
        ACE_HEADER l_header;
        std::memcpy(&l_header, p_p + l_nAt, sizeof l_header);
        l_nAt += l_header.AceSize;
    }
    return l_nAt;
}

// The buffer is written only after every check has passed, so a refused entry leaves the list as
// it was.
BOOL AddAce(PACL p_pAcl, DWORD p_dwAceRevision, BYTE p_bType, DWORD p_dwFlags, DWORD p_dwMask,
            PSID p_pSid) {
    std::vector<security::Ace> l_aces;
    if (!security::ParseAcl(p_pAcl, l_aces)) return Fail(ERROR_INVALID_ACL, FALSE);
    security::Ace l_ace;
    if (!security::ReadSid(p_pSid, l_ace.sid)) return Fail(ERROR_INVALID_SID, FALSE);
    if (p_dwAceRevision < ACL_REVISION || p_dwAceRevision > 4 || (p_dwFlags & ~VALID_INHERIT_FLAGS))
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    l_ace.bType = p_bType;
    l_ace.bFlags = static_cast<BYTE>(p_dwFlags);
    l_ace.dwMask = p_dwMask;
    auto* l_p = reinterpret_cast<BYTE*>(p_pAcl);
    size_t l_nUsed = EntryOffset(l_p, p_pAcl->AceCount);
    std::string l_entry = security::BuildAcl({l_ace}).substr(sizeof(ACL));
    // In a list of 64 bytes with 48 used, an entry of 20 would end at 68 and is refused.
    if (l_nUsed + l_entry.size() > p_pAcl->AclSize)
        return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED, FALSE);
    std::memcpy(l_p + l_nUsed, l_entry.data(), l_entry.size());
    // AclSize stays as it is, because it already covers the free room.
    ++p_pAcl->AceCount;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace

BOOL InitializeAcl(PACL p_pAcl, DWORD p_nAclLength, DWORD p_dwAclRevision) {
    if (!p_pAcl || p_nAclLength < sizeof(ACL)) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    if (p_dwAclRevision != ACL_REVISION && p_dwAclRevision != 4)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // AclSize is a 16-bit field.
    if (p_nAclLength > 0xFFFF) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    p_pAcl->AclRevision = static_cast<BYTE>(p_dwAclRevision);
    p_pAcl->Sbz1 = 0;
    // Rounded down, so that the list never claims bytes beyond the buffer: 30 becomes 28.
    p_pAcl->AclSize = static_cast<WORD>(p_nAclLength & ~DWORD(3));
    p_pAcl->AceCount = 0;
    p_pAcl->Sbz2 = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL IsValidAcl(PACL p_pAcl) {
    std::vector<security::Ace> l_aces;
    return security::ParseAcl(p_pAcl, l_aces) ? TRUE : FALSE;
}

BOOL AddAccessAllowedAce(PACL p_pAcl, DWORD p_dwAceRevision, DWORD p_dwAccessMask, PSID p_pSid) {
    return AddAce(p_pAcl, p_dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, 0, p_dwAccessMask, p_pSid);
}

BOOL AddAccessAllowedAceEx(PACL p_pAcl, DWORD p_dwAceRevision, DWORD p_dwAceFlags,
                           DWORD p_dwAccessMask, PSID p_pSid) {
    return AddAce(p_pAcl, p_dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, p_dwAceFlags, p_dwAccessMask,
                  p_pSid);
}

BOOL AddAccessDeniedAce(PACL p_pAcl, DWORD p_dwAceRevision, DWORD p_dwAccessMask, PSID p_pSid) {
    return AddAce(p_pAcl, p_dwAceRevision, ACCESS_DENIED_ACE_TYPE, 0, p_dwAccessMask, p_pSid);
}

BOOL AddAccessDeniedAceEx(PACL p_pAcl, DWORD p_dwAceRevision, DWORD p_dwAceFlags,
                          DWORD p_dwAccessMask, PSID p_pSid) {
    return AddAce(p_pAcl, p_dwAceRevision, ACCESS_DENIED_ACE_TYPE, p_dwAceFlags, p_dwAccessMask,
                  p_pSid);
}

// The pointer leads into the caller's own list, and later appends do not move the entry. An index
// equal to the count is refused, though EntryOffset would take it.
BOOL GetAce(PACL p_pAcl, DWORD p_nAceIndex, void** p_ppAce) {
    std::vector<security::Ace> l_aces;
    if (!p_ppAce || !security::ParseAcl(p_pAcl, l_aces) || p_nAceIndex >= l_aces.size())
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    *p_ppAce =
        reinterpret_cast<BYTE*>(p_pAcl) + EntryOffset(reinterpret_cast<BYTE*>(p_pAcl), p_nAceIndex);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
