/*
 * Reads and writes security descriptors as text, with DescriptorParts as the form in between.
 * Parsing goes down level by level: ParseDescriptorText splits off the parts, ParseAclPart the
 * flags and entries, ParseAce the six fields, ParseRights and SidFromSddl single fields;
 * BuildDescriptor then makes the bytes. Writing runs through DescriptorToSddl, AclText, RightsText
 * and SidText. Both directions share the alias, rights and flag tables. The account store is
 * consulted for the machine SID, which LA and LG are relative to, and for account names on
 * request.
 */
#include "win/security/Sddl.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/security/Accounts.h"
#include "win/security/Acl.h"
#include "win/security/SecurityDescriptor.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace win {

namespace security {

namespace {

struct Alias {
    const wchar_t* pszAlias;
    const wchar_t* pszSid; // null: relative to the machine SID (see nRid)
    DWORD nRid;
};

// A name is understood by its field: WD here is S-1-1-0, while WD in a rights field is WRITE_DAC.
const Alias kAliases[] = {
    {L"WD", L"S-1-1-0", 0},
    {L"CO", L"S-1-3-0", 0},
    {L"NU", L"S-1-5-2", 0},
    {L"IU", L"S-1-5-4", 0},
    {L"SU", L"S-1-5-6", 0},
    {L"AU", L"S-1-5-11", 0},
    {L"SY", L"S-1-5-18", 0},
    {L"LS", L"S-1-5-19", 0},
    {L"NS", L"S-1-5-20", 0},
    {L"BA", L"S-1-5-32-544", 0},
    {L"BU", L"S-1-5-32-545", 0},
    {L"BG", L"S-1-5-32-546", 0},
    {L"PU", L"S-1-5-32-547", 0},
    {L"LA", nullptr, DOMAIN_USER_RID_ADMIN},
    {L"LG", nullptr, DOMAIN_USER_RID_GUEST},
};

// Aliases of the format for accounts a computer outside a domain does not have.
const wchar_t* const kAbsentAliases[] = {L"DA", L"DG", L"DU", L"DC", L"DD", L"CA", L"EA", L"SA",
                                         L"PA", L"RS", L"ED", L"AO", L"SO", L"PO", L"BO", L"RE",
                                         L"RD", L"NO", L"MU", L"LU", L"RU", L"IS", L"CY", L"ER",
                                         L"CN", L"AP", L"RO", L"CD", L"CG", L"OW", L"RC"};

struct Right {
    const wchar_t* pszName;
    DWORD dwMask;
};

// Names of several bits, matched whole; the text of a mask uses them only when one is exact.
const Right kComposite[] = {
    {L"FA", FILE_ALL_ACCESS},    {L"FR", FILE_GENERIC_READ},
    {L"FW", FILE_GENERIC_WRITE}, {L"FX", FILE_GENERIC_EXECUTE},
    {L"KA", KEY_ALL_ACCESS},     {L"KR", KEY_READ},
    {L"KW", KEY_WRITE},          {L"KX", KEY_EXECUTE},
};

// Names of one bit each.
const Right kSingle[] = {
    {L"GA", GENERIC_ALL},  {L"GR", GENERIC_READ}, {L"GW", GENERIC_WRITE}, {L"GX", GENERIC_EXECUTE},
    {L"RC", READ_CONTROL}, {L"SD", DELETE},       {L"WD", WRITE_DAC},     {L"WO", WRITE_OWNER},
    {L"RP", 0x10},         {L"WP", 0x20},         {L"CC", 0x1},           {L"DC", 0x2},
    {L"LC", 0x4},          {L"SW", 0x8},          {L"LO", 0x80},          {L"DT", 0x40},
    {L"CR", 0x100},
};

struct Flag {
    const wchar_t* pszName;
    BYTE bFlag;
};

// AclText writes flags in this order, so an entry read with CIOI is written back with OICI.
const Flag kAceFlags[] = {{L"OI", OBJECT_INHERIT_ACE},
                          {L"CI", CONTAINER_INHERIT_ACE},
                          {L"NP", NO_PROPAGATE_INHERIT_ACE},
                          {L"IO", INHERIT_ONLY_ACE},
                          {L"ID", INHERITED_ACE}};

bool IsBlank(wchar_t p_c) {
    return p_c == L' ' || p_c == L'\t' || p_c == L'\r' || p_c == L'\n';
}

std::wstring Trim(const std::wstring& p_str) {
    size_t l_nFirst = 0, l_nLast = p_str.size();
    while (l_nFirst < l_nLast && IsBlank(p_str[l_nFirst])) ++l_nFirst;
    while (l_nLast > l_nFirst && IsBlank(p_str[l_nLast - 1])) --l_nLast;
    return p_str.substr(l_nFirst, l_nLast - l_nFirst);
}

// The machine SID, for LA and LG.
DWORD MachineSid(SidBytes& p_out) {
    DWORD l_dw = 0;
    auto l_pStore = SecurityStore::ForMachine(l_dw);
    if (!l_pStore) return l_dw;
    p_out = l_pStore->MachineSid();
    return ERROR_SUCCESS;
}

// A field is either a number or a run of two-letter names, and its first character decides which.
// GRGX gives 0x80000000 | 0x20000000 = 0xA0000000. An empty field is refused, so a mask of zero
// has to be written as a number.
bool ParseRights(const std::wstring& p_strField, DWORD& p_dwMask) {
    p_dwMask = 0;
    if (p_strField.empty()) return false;
    if (std::iswdigit(p_strField[0])) {
        wchar_t* l_pEnd = nullptr;
        // Base 0 takes 0x as hexadecimal and a plain leading 0 as octal, so 010 is 8. The 64-bit
        // result lets a value above 32 bits be seen and refused instead of being cut.
        unsigned long long l_n = std::wcstoull(p_strField.c_str(), &l_pEnd, 0);
        if (*l_pEnd || l_n > 0xFFFFFFFFull) return false;
        p_dwMask = static_cast<DWORD>(l_n);
        return true;
    }
    if (p_strField.size() % 2) return false;
    for (size_t l_n = 0; l_n < p_strField.size(); l_n += 2) {
        const std::wstring l_strName = p_strField.substr(l_n, 2);
        bool l_bKnown = false;
        for (const auto& l_right : kComposite)
            if (l_strName == l_right.pszName) p_dwMask |= l_right.dwMask, l_bKnown = true;
        for (const auto& l_right : kSingle)
            if (l_strName == l_right.pszName) p_dwMask |= l_right.dwMask, l_bKnown = true;
        if (!l_bKnown) return false;
    }
    return true;
}

// A mask equal to a composite takes that name; otherwise single bits are peeled off, and one bit
// without a name turns the whole mask into a number. 0x30000 gives RCSD, but 0x1200a9 leaves
// 0x100000 over and stays 0x1200a9.
std::wstring RightsText(DWORD p_dwMask) {
    for (const auto& l_right : kComposite)
        if (p_dwMask == l_right.dwMask) return l_right.pszName;
    std::wstring l_str;
    DWORD l_dwLeft = p_dwMask;
    for (const auto& l_right : kSingle)
        if (l_dwLeft & l_right.dwMask) {
            l_str += l_right.pszName;
            l_dwLeft &= ~l_right.dwMask;
        }
    // A mask of zero leaves no bits but no names either; the second test sends it to the number
    // form, as ParseRights refuses an empty field.
    if (!l_dwLeft && !l_str.empty()) return l_str;
    wchar_t l_sz[16];
    std::swprintf(l_sz, 16, L"0x%x", p_dwMask);
    return l_sz;
}

// Splits at the semicolons and trims each field: A;OICI;FA;;;BA gives A, OICI, FA, two empty
// fields and BA, with flags 0x1 | 0x2 = 0x3. Names are case-sensitive. On an error p_out may be
// partly filled, and ParseAclPart drops it.
DWORD ParseAce(const std::wstring& p_strBody, Ace& p_out) {
    std::vector<std::wstring> l_fields;
    size_t l_nPos = 0;
    for (;;) {
        size_t l_nEnd = p_strBody.find(L';', l_nPos);
        l_fields.push_back(Trim(p_strBody.substr(l_nPos, l_nEnd - l_nPos)));
        if (l_nEnd == std::wstring::npos) break;
        l_nPos = l_nEnd + 1;
    }
    if (l_fields.size() != 6 || !l_fields[3].empty() || !l_fields[4].empty())
        return ERROR_INVALID_PARAMETER;
    if (l_fields[0] == L"A")
        p_out.bType = ACCESS_ALLOWED_ACE_TYPE;
    else if (l_fields[0] == L"D")
        p_out.bType = ACCESS_DENIED_ACE_TYPE;
    else
        return ERROR_INVALID_PARAMETER;
    const std::wstring& l_strFlags = l_fields[1];
    if (l_strFlags.size() % 2) return ERROR_INVALID_PARAMETER;
    p_out.bFlags = 0;
    for (size_t l_n = 0; l_n < l_strFlags.size(); l_n += 2) {
        bool l_bKnown = false;
        for (const auto& l_flag : kAceFlags)
            if (l_strFlags.compare(l_n, 2, l_flag.pszName) == 0)
                p_out.bFlags |= l_flag.bFlag, l_bKnown = true;
        if (!l_bKnown) return ERROR_INVALID_PARAMETER;
    }
    if (!ParseRights(l_fields[2], p_out.dwMask)) return ERROR_INVALID_PARAMETER;
    return SidFromSddl(l_fields[5], p_out.sid);
}

// "flags(entry)(entry)..." of a D: or S: part, up to the next part.
DWORD ParseAclPart(const std::wstring& p_strText, size_t& p_nPos, WORD& p_wControl, bool& p_bNull,
                   std::string& p_acl, bool p_bSacl) {
    // The flags end at the first entry, or at a character followed by a colon, since that one
    // names the next part: in D:PS:AI the D: part has only the flag P. p_nPos moves along, so the
    // caller resumes where this part ended.
    size_t l_nFlagsEnd = p_nPos;
    while (l_nFlagsEnd < p_strText.size() && p_strText[l_nFlagsEnd] != L'(' &&
           !(l_nFlagsEnd + 1 < p_strText.size() && p_strText[l_nFlagsEnd + 1] == L':'))
        ++l_nFlagsEnd;
    std::wstring l_strFlags = Trim(p_strText.substr(p_nPos, l_nFlagsEnd - p_nPos));
    p_nPos = l_nFlagsEnd;
    p_bNull = false;
    const WORD l_wProtected = p_bSacl ? SE_SACL_PROTECTED : SE_DACL_PROTECTED;
    const WORD l_wRequested = p_bSacl ? SE_SACL_AUTO_INHERIT_REQ : SE_DACL_AUTO_INHERIT_REQ;
    const WORD l_wInherited = p_bSacl ? SE_SACL_AUTO_INHERITED : SE_DACL_AUTO_INHERITED;
    for (size_t l_n = 0; l_n < l_strFlags.size();) {
        if (l_strFlags.compare(l_n, 17, L"NO_ACCESS_CONTROL") == 0) {
            p_bNull = true;
            l_n += 17;
        } else if (l_strFlags[l_n] == L'P') {
            p_wControl |= l_wProtected;
            ++l_n;
        } else if (l_strFlags.compare(l_n, 2, L"AR") == 0) {
            p_wControl |= l_wRequested;
            l_n += 2;
        } else if (l_strFlags.compare(l_n, 2, L"AI") == 0) {
            p_wControl |= l_wInherited;
            l_n += 2;
        } else {
            return ERROR_INVALID_PARAMETER;
        }
    }
    std::vector<Ace> l_aces;
    for (;;) {
        while (p_nPos < p_strText.size() && IsBlank(p_strText[p_nPos])) ++p_nPos;
        // Anything but an opening bracket ends the part without an error; ParseDescriptorText then
        // checks that it begins a new part.
        if (p_nPos >= p_strText.size() || p_strText[p_nPos] != L'(') break;
        size_t l_nClose = p_strText.find(L')', p_nPos);
        if (l_nClose == std::wstring::npos) return ERROR_INVALID_PARAMETER;
        Ace l_ace;
        if (DWORD l_dw = ParseAce(p_strText.substr(p_nPos + 1, l_nClose - p_nPos - 1), l_ace))
            return l_dw;
        l_aces.push_back(l_ace);
        p_nPos = l_nClose + 1;
    }
    // Audit entries are not among the types taken; an S: part holds flags only.
    if (p_bSacl && !l_aces.empty()) return ERROR_INVALID_PARAMETER;
    if (p_bNull && !l_aces.empty()) return ERROR_INVALID_PARAMETER;
    // For NO_ACCESS_CONTROL p_acl stays empty, which AclText takes as a NULL ACL. Without that
    // flag an ACL is built even for no entries. The two must stay apart: a NULL DACL grants
    // everyone access, an empty one nobody.
    if (!p_bNull) p_acl = BuildAcl(l_aces);
    // An ACL keeps its size and its entry count in 16-bit fields, so 65535 is the limit for both.
    if (l_aces.size() > 0xFFFF || p_acl.size() > 0xFFFF) return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// Each part may come once; a second D: fails instead of replacing the first. Empty text succeeds
// and gives no parts. After an error p_out may hold the parts read so far.
DWORD ParseDescriptorText(const std::wstring& p_strText, DescriptorParts& p_out) {
    p_out = DescriptorParts();
    bool l_bSeen[4] = {false, false, false, false};
    size_t l_nPos = 0;
    for (;;) {
        while (l_nPos < p_strText.size() && IsBlank(p_strText[l_nPos])) ++l_nPos;
        if (l_nPos >= p_strText.size()) break;
        if (l_nPos + 1 >= p_strText.size() || p_strText[l_nPos + 1] != L':')
            return ERROR_INVALID_PARAMETER;
        const wchar_t l_cPart = p_strText[l_nPos];
        const int l_nPart = l_cPart == L'O'   ? 0
                            : l_cPart == L'G' ? 1
                            : l_cPart == L'D' ? 2
                            : l_cPart == L'S' ? 3
                                              : -1;
        if (l_nPart < 0 || l_bSeen[l_nPart]) return ERROR_INVALID_PARAMETER;
        l_bSeen[l_nPart] = true;
        l_nPos += 2;
        if (l_nPart < 2) {
            size_t l_nEnd = l_nPos;
            // A SID has no closing mark, so it runs until a part letter stands before a colon. In
            // O:BAG:SY the scan starts at index 2 and stops at index 4, the G, which leaves BA.
            while (l_nEnd < p_strText.size() &&
                   !(l_nEnd + 1 < p_strText.size() && p_strText[l_nEnd + 1] == L':' &&
                     std::wcschr(L"OGDS", p_strText[l_nEnd])))
                ++l_nEnd;
            SidBytes l_sid;
            if (DWORD l_dw = SidFromSddl(Trim(p_strText.substr(l_nPos, l_nEnd - l_nPos)), l_sid))
                return l_dw;
            (l_nPart == 0 ? p_out.owner : p_out.group) = l_sid;
            l_nPos = l_nEnd;
            continue;
        }
        bool l_bNull = false;
        std::string& l_acl = l_nPart == 2 ? p_out.dacl : p_out.sacl;
        if (DWORD l_dw =
                ParseAclPart(p_strText, l_nPos, p_out.wControl, l_bNull, l_acl, l_nPart == 3))
            return l_dw;
        // Set for NO_ACCESS_CONTROL too: a present DACL with empty bytes is a NULL DACL, whereas
        // without this bit DescriptorToSddl writes no D: part at all.
        p_out.wControl |= l_nPart == 2 ? SE_DACL_PRESENT : SE_SACL_PRESENT;
    }
    return ERROR_SUCCESS;
}

// Tries the aliases, then the account name if asked for, and falls back to the SID text. With the
// machine SID S-1-5-21-1-2-3, S-1-5-21-1-2-3-500 becomes LA. An empty machine SID makes LA and LG
// pass unmatched.
std::wstring SidText(const SidBytes& p_sid, const SidBytes& p_machine, bool p_bNames) {
    const std::wstring l_strSid = SidToText(p_sid);
    for (const auto& l_alias : kAliases) {
        if (l_alias.pszSid ? l_strSid == l_alias.pszSid
                           : (!p_machine.empty() && p_sid == AppendRid(p_machine, l_alias.nRid)))
            return l_alias.pszAlias;
    }
    if (p_bNames) {
        DWORD l_dw = 0;
        if (auto l_pStore = SecurityStore::ForMachine(l_dw)) {
            // Held while ResolveSid works on the store and until the name is copied into the
            // result.
            std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
            AccountRef l_ref;
            if (ResolveSid(*l_pStore, p_sid, l_ref)) return L"$" + l_ref.strName + L"$";
        }
    }
    return l_strSid;
}

std::wstring AclText(const std::string& p_acl, WORD p_wControl, bool p_bSacl,
                     const SidBytes& p_machine, bool p_bNames) {
    std::wstring l_str;
    if (p_wControl & (p_bSacl ? SE_SACL_PROTECTED : SE_DACL_PROTECTED)) l_str += L"P";
    if (p_wControl & (p_bSacl ? SE_SACL_AUTO_INHERIT_REQ : SE_DACL_AUTO_INHERIT_REQ))
        l_str += L"AR";
    if (p_wControl & (p_bSacl ? SE_SACL_AUTO_INHERITED : SE_DACL_AUTO_INHERITED)) l_str += L"AI";
    if (p_acl.empty()) return l_str + L"NO_ACCESS_CONTROL";
    std::vector<Ace> l_aces;
    ParseAcl(p_acl.data(), l_aces);
    // Entries keep their stored order, which matters because an access check goes through a DACL
    // from the top.
    for (const auto& l_ace : l_aces) {
        if (l_ace.bType != ACCESS_ALLOWED_ACE_TYPE && l_ace.bType != ACCESS_DENIED_ACE_TYPE)
            continue;
        l_str += l_ace.bType == ACCESS_ALLOWED_ACE_TYPE ? L"(A;" : L"(D;";
        for (const auto& l_flag : kAceFlags)
            if (l_ace.bFlags & l_flag.bFlag) l_str += l_flag.pszName;
        l_str += L";" + RightsText(l_ace.dwMask) + L";;;" +
                 SidText(l_ace.sid, p_machine, p_bNames) + L")";
    }
    return l_str;
}

} // namespace

// Two characters are looked up as an alias, anything else is taken as SID text, which is always
// longer. LA and LG need the account store, so they can also fail with its error code.
DWORD SidFromSddl(const std::wstring& p_strField, SidBytes& p_out) {
    p_out.clear();
    if (p_strField.size() == 2) {
        for (const auto& l_alias : kAliases) {
            if (p_strField != l_alias.pszAlias) continue;
            if (l_alias.pszSid)
                return TextToSid(l_alias.pszSid, p_out) ? 0 : ERROR_INVALID_PARAMETER;
            SidBytes l_machine;
            if (DWORD l_dw = MachineSid(l_machine)) return l_dw;
            p_out = AppendRid(l_machine, l_alias.nRid);
            return ERROR_SUCCESS;
        }
        for (const wchar_t* l_psz : kAbsentAliases)
            if (p_strField == l_psz) return ERROR_NONE_MAPPED;
        return ERROR_INVALID_PARAMETER;
    }
    return TextToSid(p_strField, p_out) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// A part is written when p_si asks for it and the descriptor has it: an owner or group by its
// non-empty SID, an ACL by its present bit, since empty ACL bytes still have a meaning.
std::wstring DescriptorToSddl(const DescriptorParts& p_parts, SECURITY_INFORMATION p_si,
                              bool p_bAccountNames) {
    SidBytes l_machine;
    // A failure is no obstacle: l_machine stays empty and SidText then skips the aliases relative
    // to it.
    MachineSid(l_machine);
    std::wstring l_str;
    if ((p_si & OWNER_SECURITY_INFORMATION) && !p_parts.owner.empty())
        l_str += L"O:" + SidText(p_parts.owner, l_machine, p_bAccountNames);
    if ((p_si & GROUP_SECURITY_INFORMATION) && !p_parts.group.empty())
        l_str += L"G:" + SidText(p_parts.group, l_machine, p_bAccountNames);
    if ((p_si & DACL_SECURITY_INFORMATION) && (p_parts.wControl & SE_DACL_PRESENT))
        l_str += L"D:" + AclText(p_parts.dacl, p_parts.wControl, false, l_machine, p_bAccountNames);
    if ((p_si & SACL_SECURITY_INFORMATION) && (p_parts.wControl & SE_SACL_PRESENT))
        l_str += L"S:" + AclText(p_parts.sacl, p_parts.wControl, true, l_machine, p_bAccountNames);
    return l_str;
}

} // namespace security

// The text becomes parts, then one run of bytes, copied into a block the caller owns. The out
// parameters are written only after the last step that can fail, so an error leaves them as they
// were.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptor(const wchar_t* p_pszText,
                                                         DWORD p_dwRevision,
                                                         PSECURITY_DESCRIPTOR* p_ppDescriptor,
                                                         ULONG* p_pnSize) {
    if (!p_pszText || !p_ppDescriptor) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_dwRevision != SDDL_REVISION_1) return Fail(ERROR_UNKNOWN_REVISION, FALSE);
    security::DescriptorParts l_parts;
    if (DWORD l_dw = security::ParseDescriptorText(p_pszText, l_parts)) return Fail(l_dw, FALSE);
    const std::string l_bytes = security::BuildDescriptor(l_parts);
    void* l_p = LocalAlloc(LMEM_FIXED, l_bytes.size());
    if (!l_p) return FALSE;
    std::memcpy(l_p, l_bytes.data(), l_bytes.size());
    *p_ppDescriptor = l_p;
    if (p_pnSize) *p_pnSize = static_cast<ULONG>(l_bytes.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL ConvertSecurityDescriptorToStringSecurityDescriptor(PSECURITY_DESCRIPTOR p_pDescriptor,
                                                         DWORD p_dwRevision,
                                                         SECURITY_INFORMATION p_si,
                                                         wchar_t** p_ppszText, ULONG* p_pnLength) {
    if (!p_ppszText) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_dwRevision != SDDL_REVISION_1) return Fail(ERROR_UNKNOWN_REVISION, FALSE);
    security::DescriptorParts l_parts;
    if (!security::ReadDescriptor(p_pDescriptor, l_parts))
        return Fail(ERROR_INVALID_SECURITY_DESCR, FALSE);
    // Account names are not asked for here, so a SID without an alias comes out as SID text, not
    // as $name$.
    const std::wstring l_str = security::DescriptorToSddl(l_parts, p_si);
    auto* l_psz =
        static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, (l_str.size() + 1) * sizeof(wchar_t)));
    if (!l_psz) return FALSE;
    std::wmemcpy(l_psz, l_str.c_str(), l_str.size() + 1);
    *p_ppszText = l_psz;
    // Counted in characters, not bytes: D:P gives 4 with its NUL.
    if (p_pnLength) *p_pnLength = static_cast<ULONG>(l_str.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
