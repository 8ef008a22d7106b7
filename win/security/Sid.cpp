/*
 * Keeps SIDs as byte strings in their Windows layout and builds the Win32 SID calls on them. The
 * inner functions make, check, split and convert SIDs; ReadSid is where raw memory comes in,
 * checked and copied. The Win32 calls that examine, copy or print a SID work on that copy, and new
 * SIDs and texts are handed out in local heap blocks that the caller frees. The two sub-authority
 * getters differ: they return pointers straight into the caller's own SID.
 */
#include "win/security/Sid.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/security/Sddl.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace win {

namespace security {

namespace {

constexpr size_t kHeader = 8; // revision, count, six bytes of authority

// p_n must be below the SID's count; there is no check here.
DWORD SubAuthority(const SidBytes& p_sid, size_t p_n) {
    DWORD l_dw;
    std::memcpy(&l_dw, p_sid.data() + kHeader + 4 * p_n, 4);
    return l_dw;
}

} // namespace

// Authority 5 with {32, 544} gives 16 bytes, which read S-1-5-32-544 as text. The list length goes
// into one byte and is not checked against SID_MAX_SUB_AUTHORITIES.
SidBytes MakeSid(const SID_IDENTIFIER_AUTHORITY& p_authority, std::initializer_list<DWORD> p_subs) {
    SidBytes l_sid(kHeader, '\0');
    l_sid[0] = static_cast<char>(SID_REVISION);
    l_sid[1] = static_cast<char>(p_subs.size());
    std::memcpy(&l_sid[2], p_authority.Value, 6);
    for (DWORD l_dw : p_subs) l_sid.append(reinterpret_cast<const char*>(&l_dw), 4);
    return l_sid;
}

// Adds a sub-authority at the end and raises the count to match. Anything shorter than a header
// gives an empty result. The upper limit is left to the callers: in this file they stop at 8 and
// 15.
SidBytes AppendRid(const SidBytes& p_domain, DWORD p_nRid) {
    if (p_domain.size() < kHeader) return SidBytes();
    SidBytes l_sid = p_domain;
    l_sid[1] = static_cast<char>(static_cast<BYTE>(l_sid[1]) + 1);
    l_sid.append(reinterpret_cast<const char*>(&p_nRid), 4);
    return l_sid;
}

// Reads only the count in byte 1, so that much must be readable; null is not allowed.
size_t SidSize(const void* p_p) {
    return kHeader + 4 * static_cast<size_t>(static_cast<const BYTE*>(p_p)[1]);
}

// p_nAvailable is the number of readable bytes, with 0 meaning unknown, in which case the SID's
// own count is relied on. p_out is cleared before anything is read, so p_p must not point into it.
// It stays empty on failure.
bool ReadSid(const void* p_p, SidBytes& p_out, size_t p_nAvailable) {
    p_out.clear();
    const BYTE* l_p = static_cast<const BYTE*>(p_p);
    if (!l_p || (p_nAvailable && p_nAvailable < kHeader)) return false;
    if (l_p[0] != SID_REVISION || l_p[1] > SID_MAX_SUB_AUTHORITIES) return false;
    size_t l_nSize = SidSize(l_p);
    // A count of 5 needs 8 + 4 * 5 = 28 bytes, so it is refused when 24 are available.
    if (p_nAvailable && l_nSize > p_nAvailable) return false;
    p_out.assign(reinterpret_cast<const char*>(l_p), l_nSize);
    return true;
}

std::wstring SidToText(const SidBytes& p_sid) {
    if (p_sid.size() < kHeader) return std::wstring();
    const BYTE* l_p = reinterpret_cast<const BYTE*>(p_sid.data());
    std::wstring l_str = L"S-" + std::to_wstring(l_p[0]) + L"-";
    // An authority below 2^32 is written in decimal, a larger one as twelve hex digits. The buffer
    // of 16 holds the 14 characters and the terminator.
    if (l_p[2] == 0 && l_p[3] == 0) {
        DWORD l_dw = (DWORD(l_p[4]) << 24) | (DWORD(l_p[5]) << 16) | (DWORD(l_p[6]) << 8) | l_p[7];
        l_str += std::to_wstring(l_dw);
    } else {
        wchar_t l_sz[16];
        std::swprintf(l_sz, 16, L"0x%02X%02X%02X%02X%02X%02X", l_p[2], l_p[3], l_p[4], l_p[5],
                      l_p[6], l_p[7]);
        l_str += l_sz;
    }
    for (size_t l_n = 0; l_n < l_p[1]; ++l_n)
        l_str += L"-" + std::to_wstring(SubAuthority(p_sid, l_n));
    return l_str;
}

bool TextToSid(const std::wstring& p_strText, SidBytes& p_out) {
    p_out.clear();
    if (p_strText.size() < 4 || std::towupper(p_strText[0]) != L'S' || p_strText[1] != L'-')
        return false;
    // The numbers between the dashes: revision, authority, sub-authorities.
    std::vector<unsigned long long> l_numbers;
    size_t l_nPos = 2;
    for (;;) {
        size_t l_nEnd = p_strText.find(L'-', l_nPos);
        // For the last part l_nEnd is npos and the length comes out huge; substr cuts it at the
        // end of the text.
        std::wstring l_strPart = p_strText.substr(l_nPos, l_nEnd - l_nPos);
        // Only the second number, the authority, may be in hex.
        bool l_bHex = l_numbers.size() == 1 && l_strPart.size() > 2 && l_strPart[0] == L'0' &&
                      (l_strPart[1] == L'x' || l_strPart[1] == L'X');
        std::wstring l_strDigits = l_bHex ? l_strPart.substr(2) : l_strPart;
        // Twelve hex digits are exactly 48 bits, and fifteen decimal ones fit 64 bits, so the
        // conversion cannot overflow. An empty part, as in S-1--5 or after a trailing dash, fails
        // here.
        if (l_strDigits.empty() || l_strDigits.size() > (l_bHex ? 12u : 15u)) return false;
        for (wchar_t l_c : l_strDigits)
            if (l_bHex ? !std::iswxdigit(l_c) : !std::iswdigit(l_c)) return false;
        l_numbers.push_back(std::wcstoull(l_strDigits.c_str(), nullptr, l_bHex ? 16 : 10));
        if (l_nEnd == std::wstring::npos) break;
        l_nPos = l_nEnd + 1;
    }
    // The size is tested first, as otherwise size() - 2 would wrap around.
    if (l_numbers.size() < 2 || l_numbers[0] != SID_REVISION ||
        l_numbers.size() - 2 > SID_MAX_SUB_AUTHORITIES || l_numbers[1] >= (1ull << 48))
        return false;
    SID_IDENTIFIER_AUTHORITY l_auth;
    for (int l_n = 0; l_n < 6; ++l_n)
        l_auth.Value[l_n] = static_cast<BYTE>(l_numbers[1] >> (8 * (5 - l_n)));
    p_out = MakeSid(l_auth, {});
    for (size_t l_n = 2; l_n < l_numbers.size(); ++l_n) {
        // 4294967295 is still accepted and 4294967296 is not. The part built so far is cleared, so
        // a failure leaves p_out empty.
        if (l_numbers[l_n] > 0xFFFFFFFFull) return p_out.clear(), false;
        p_out = AppendRid(p_out, static_cast<DWORD>(l_numbers[l_n]));
    }
    return true;
}

// Splits S-1-5-21-1-2-3-500 into S-1-5-21-1-2-3 and 500. The count byte must agree with the
// string's length, as it does for SIDs from ReadSid or MakeSid. A SID without sub-authorities has
// nothing to split off.
bool SplitRid(const SidBytes& p_sid, SidBytes& p_domain, DWORD& p_nRid) {
    if (p_sid.size() < kHeader + 4) return false;
    size_t l_nCount = static_cast<BYTE>(p_sid[1]);
    p_nRid = SubAuthority(p_sid, l_nCount - 1);
    p_domain = p_sid.substr(0, p_sid.size() - 4);
    p_domain[1] = static_cast<char>(l_nCount - 1);
    return true;
}

} // namespace security

namespace {

// A copy of the bytes in a block of the local heap.
void* ToLocal(const std::string& p_bytes) {
    void* l_p = LocalAlloc(LMEM_FIXED, p_bytes.size());
    if (l_p) std::memcpy(l_p, p_bytes.data(), p_bytes.size());
    return l_p;
}

} // namespace

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* p_pAuthority, BYTE p_nSubAuthorities,
                              DWORD p_n0, DWORD p_n1, DWORD p_n2, DWORD p_n3, DWORD p_n4,
                              DWORD p_n5, DWORD p_n6, DWORD p_n7, PSID* p_ppSid) {
    // Only eight values can be passed; those beyond p_nSubAuthorities are ignored.
    if (!p_pAuthority || !p_ppSid || p_nSubAuthorities > 8)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const DWORD l_subs[8] = {p_n0, p_n1, p_n2, p_n3, p_n4, p_n5, p_n6, p_n7};
    security::SidBytes l_sid = security::MakeSid(*p_pAuthority, {});
    for (BYTE l_n = 0; l_n < p_nSubAuthorities; ++l_n)
        l_sid = security::AppendRid(l_sid, l_subs[l_n]);
    *p_ppSid = ToLocal(l_sid);
    // The last error is left as the failed allocation set it.
    if (!*p_ppSid) return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Null is the success value here, as in Windows. Meant for blocks from AllocateAndInitializeSid.
void* FreeSid(PSID p_pSid) {
    LocalFree(p_pSid);
    return nullptr;
}

// Gives a plain answer and leaves the last error alone. The memory must be readable for the length
// the SID declares.
BOOL IsValidSid(PSID p_pSid) {
    security::SidBytes l_sid;
    return security::ReadSid(p_pSid, l_sid) ? TRUE : FALSE;
}

BOOL EqualSid(PSID p_pSid1, PSID p_pSid2) {
    security::SidBytes l_a, l_b;
    if (!security::ReadSid(p_pSid1, l_a) || !security::ReadSid(p_pSid2, l_b))
        return Fail(ERROR_INVALID_SID, FALSE);
    SetLastError(ERROR_SUCCESS);
    // FALSE also stands for failure; the last error tells the two apart, being ERROR_SUCCESS when
    // the SIDs merely differ.
    return l_a == l_b ? TRUE : FALSE;
}

DWORD GetLengthSid(PSID p_pSid) {
    security::SidBytes l_sid;
    if (!security::ReadSid(p_pSid, l_sid)) return Fail(ERROR_INVALID_SID, DWORD(0));
    return static_cast<DWORD>(l_sid.size());
}

BOOL CopySid(DWORD p_nDestLength, PSID p_pDest, PSID p_pSource) {
    security::SidBytes l_sid;
    if (!security::ReadSid(p_pSource, l_sid)) return Fail(ERROR_INVALID_SID, FALSE);
    // Nothing is written unless the whole SID fits. Since the source was copied first, the two
    // buffers may overlap.
    if (!p_pDest || p_nDestLength < l_sid.size()) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    std::memcpy(p_pDest, l_sid.data(), l_sid.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Nothing is checked, so the caller must pass a valid SID. Writing through the pointer changes the
// length that SidSize reports.
BYTE* GetSidSubAuthorityCount(PSID p_pSid) {
    return static_cast<BYTE*>(p_pSid) + 1;
}

DWORD* GetSidSubAuthority(PSID p_pSid, DWORD p_nIndex) {
    // The index must be below the count; index 1 is at byte 8 + 4 = 12.
    return reinterpret_cast<DWORD*>(static_cast<BYTE*>(p_pSid) + 8 + 4 * p_nIndex);
}

BOOL ConvertSidToStringSid(PSID p_pSid, wchar_t** p_ppszSid) {
    security::SidBytes l_sid;
    if (!p_ppszSid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!security::ReadSid(p_pSid, l_sid)) return Fail(ERROR_INVALID_SID, FALSE);
    std::wstring l_str = security::SidToText(l_sid);
    auto* l_psz =
        static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, (l_str.size() + 1) * sizeof(wchar_t)));
    if (!l_psz) return FALSE;
    std::wmemcpy(l_psz, l_str.c_str(), l_str.size() + 1);
    *p_ppszSid = l_psz;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL ConvertStringSidToSid(const wchar_t* p_pszSid, PSID* p_ppSid) {
    if (!p_pszSid || !p_ppSid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    security::SidBytes l_sid;
    DWORD l_dw = security::SidFromSddl(p_pszSid, l_sid);
    // An error about a parameter would point at the pointers, which were checked above, so it is
    // reported as a bad SID; other codes pass unchanged.
    if (l_dw) return Fail(l_dw == ERROR_INVALID_PARAMETER ? ERROR_INVALID_SID : l_dw, FALSE);
    *p_ppSid = ToLocal(l_sid);
    if (!*p_ppSid) return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
