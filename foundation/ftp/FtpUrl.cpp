#include "foundation/ftp/FtpUrl.h"

#include "win/text/Encoding.h"

#include <utility>
#include <vector>

namespace {

constexpr size_t kMaxAddressLength = 4096;

// The address is: scheme ":" two or three "/" user ":" password "@" a.b.c.d "/" path, as a
// whole. User and password are printable ASCII without blanks (so they may hold ":" and "@";
// the user then reaches to the last ":" that still leaves a valid rest, the password to the
// last such "@"). The path holds what Windows allows in file and folder names, elements
// separated by "/" or "\"; of the characters Windows forbids in names only these have a place:
// ":" (also written "%3A") after the drive letter of a first element "C:", and "*" and "?"
// in the last element, a mask.

bool IsAsciiLetter(wchar_t p_c) {
    return (p_c >= L'a' && p_c <= L'z') || (p_c >= L'A' && p_c <= L'Z');
}
bool IsCredentialChar(wchar_t p_c) {
    return p_c > 0x20 && p_c < 0x7F;
}
bool IsSeparator(wchar_t p_c) {
    return p_c == L'/' || p_c == L'\\';
}
bool IsEncodedColon(const std::wstring& p_str, size_t p_n) {
    return p_str.compare(p_n, 3, L"%3A") == 0 || p_str.compare(p_n, 3, L"%3a") == 0;
}

// One element of the path: p_bFirst allows a drive "C:", p_bLast a mask.
bool IsPathElement(const std::wstring& p_str, bool p_bFirst, bool p_bLast) {
    if (p_bFirst && p_str.size() >= 2 && IsAsciiLetter(p_str[0]) &&
        (p_str == std::wstring(1, p_str[0]) + L":" ||
         (p_str.size() == 4 && IsEncodedColon(p_str, 1))))
        return true;
    for (size_t l_n = 0; l_n < p_str.size(); ++l_n) {
        const wchar_t l_c = p_str[l_n];
        if (l_c < 0x20 || l_c == L'"' || l_c == L'<' || l_c == L'>' || l_c == L'|' || l_c == L':' ||
            IsEncodedColon(p_str, l_n))
            return false;
        if ((l_c == L'*' || l_c == L'?') && !p_bLast) return false;
    }
    return true;
}

bool IsPath(const std::wstring& p_str, size_t p_nStart) {
    std::vector<std::pair<size_t, size_t>> l_elements; // start and length of each non-empty one
    for (size_t l_n = p_nStart; l_n <= p_str.size();) {
        size_t l_nEnd = l_n;
        while (l_nEnd < p_str.size() && !IsSeparator(p_str[l_nEnd])) ++l_nEnd;
        if (l_nEnd > l_n) l_elements.emplace_back(l_n, l_nEnd - l_n);
        l_n = l_nEnd + 1;
    }
    for (size_t l_i = 0; l_i < l_elements.size(); ++l_i)
        if (!IsPathElement(p_str.substr(l_elements[l_i].first, l_elements[l_i].second), l_i == 0,
                           l_i + 1 == l_elements.size()))
            return false;
    return true;
}

// "a.b.c.d" (one to three digits each) followed by "/" and at least one path character.
// Returns the host's length, 0 when the rest does not match.
size_t MatchHostAndPath(const std::wstring& p_str, size_t p_nStart) {
    size_t l_n = p_nStart;
    for (int l_nOctet = 0; l_nOctet < 4; ++l_nOctet) {
        if (l_nOctet > 0) {
            if (l_n >= p_str.size() || p_str[l_n] != L'.') return 0;
            ++l_n;
        }
        size_t l_nDigits = 0;
        while (l_n < p_str.size() && p_str[l_n] >= L'0' && p_str[l_n] <= L'9' && l_nDigits < 3) {
            ++l_n;
            ++l_nDigits;
        }
        if (l_nDigits == 0) return 0;
    }
    if (l_n >= p_str.size() || p_str[l_n] != L'/' || l_n + 1 >= p_str.size()) return 0;
    if (!IsPath(p_str, l_n + 1)) return 0;
    return l_n - p_nStart;
}

void ReplaceAll(std::wstring& p_str, const std::wstring& p_strFrom, const std::wstring& p_strTo) {
    size_t l_n = 0;
    while ((l_n = p_str.find(p_strFrom, l_n)) != std::wstring::npos) {
        p_str.replace(l_n, p_strFrom.size(), p_strTo);
        l_n += p_strTo.size();
    }
}

} // namespace

std::wstring FtpUrl::DecodeCredential(const std::wstring& p_str) {
    std::wstring l_str;
    for (size_t l_n = 0; l_n < p_str.size(); ++l_n) {
        if (p_str[l_n] == L'%' && l_n + 2 < p_str.size()) {
            std::wstring l_strCode = win::text::ToUpper(p_str.substr(l_n + 1, 2));
            if (l_strCode == L"3A" || l_strCode == L"40") {
                l_str += l_strCode == L"3A" ? L':' : L'@';
                l_n += 2;
                continue;
            }
        }
        l_str += p_str[l_n];
    }
    return l_str;
}

std::wstring FtpUrl::EncodeCredential(const std::wstring& p_str) {
    std::wstring l_str;
    for (wchar_t l_c : p_str) {
        if (l_c == L':')
            l_str += L"%3A";
        else if (l_c == L'@')
            l_str += L"%40";
        else
            l_str += l_c;
    }
    return l_str;
}

bool FtpUrl::Parse(const std::wstring& p_strAddress) {
    *this = FtpUrl();
    // The search below is quadratic in the credentials; no real address comes near this.
    if (p_strAddress.size() > kMaxAddressLength) return false;
    const std::wstring& l_str = p_strAddress;
    size_t l_nScheme = 0;
    while (l_nScheme < l_str.size() && ((l_str[l_nScheme] >= L'a' && l_str[l_nScheme] <= L'z') ||
                                        (l_str[l_nScheme] >= L'A' && l_str[l_nScheme] <= L'Z')))
        ++l_nScheme;
    if (l_nScheme == 0 || l_nScheme >= l_str.size() || l_str[l_nScheme] != L':') return false;
    size_t l_nSlashes = 0;
    while (l_nSlashes < 3 && l_nScheme + 1 + l_nSlashes < l_str.size() &&
           l_str[l_nScheme + 1 + l_nSlashes] == L'/')
        ++l_nSlashes;
    if (l_nSlashes < 2) return false;
    const size_t l_nUser = l_nScheme + 1 + l_nSlashes;

    // The credentials run: printable ASCII from the user's start.
    size_t l_nRunEnd = l_nUser;
    while (l_nRunEnd < l_str.size() && IsCredentialChar(l_str[l_nRunEnd])) ++l_nRunEnd;
    size_t l_nUserEnd = std::wstring::npos, l_nAt = std::wstring::npos, l_nHostLength = 0;
    // The longest user first, then the longest password, as a greedy match backtracks.
    for (size_t l_nC = l_nRunEnd; l_nC-- > l_nUser + 1 && l_nAt == std::wstring::npos;) {
        if (l_str[l_nC] != L':') continue;
        for (size_t l_nA = l_nRunEnd; l_nA-- > l_nC + 2;) {
            if (l_str[l_nA] != L'@') continue;
            l_nHostLength = MatchHostAndPath(l_str, l_nA + 1);
            if (l_nHostLength == 0) continue;
            l_nUserEnd = l_nC;
            l_nAt = l_nA;
            break;
        }
    }
    if (l_nAt == std::wstring::npos) return false;

    m_strScheme = l_str.substr(0, l_nScheme);
    m_strUser = DecodeCredential(l_str.substr(l_nUser, l_nUserEnd - l_nUser));
    m_strPassword = DecodeCredential(l_str.substr(l_nUserEnd + 1, l_nAt - l_nUserEnd - 1));
    m_strHost = l_str.substr(l_nAt + 1, l_nHostLength);

    std::wstring l_strPath = l_str.substr(l_nAt + 1 + l_nHostLength);
    ReplaceAll(l_strPath, L"\\", L"/");
    // One pass, as written: "///" leaves "//".
    std::wstring l_strSingle;
    for (size_t l_n = 0; l_n < l_strPath.size(); ++l_n) {
        l_strSingle += l_strPath[l_n];
        if (l_strPath[l_n] == L'/' && l_n + 1 < l_strPath.size() && l_strPath[l_n + 1] == L'/')
            ++l_n;
    }
    l_strPath = l_strSingle;
    ReplaceAll(l_strPath, L"%3A", L":");
    ReplaceAll(l_strPath, L"%3a", L":");
    size_t l_nColon = l_strPath.find(L':');
    if (l_nColon == std::wstring::npos) {
        m_strPath = l_strPath;
    } else {
        m_strPathPrefix = l_strPath.substr(0, l_nColon + 1);
        m_strPath = l_strPath.substr(l_nColon + 1);
    }
    m_bValid = true;
    m_bIsFtp = win::text::ToUpper(m_strScheme) == L"FTP";
    return true;
}

std::wstring FtpUrl::Root() const {
    // The scheme takes up to three slashes: a user that begins with one needs all three.
    const wchar_t* l_pszScheme =
        !m_strUser.empty() && m_strUser[0] == L'/' ? L"Ftp:///" : L"Ftp://";
    return l_pszScheme + EncodeCredential(m_strUser) + L":" + EncodeCredential(m_strPassword) +
           L"@" + m_strHost + m_strPathPrefix + L"/";
}
