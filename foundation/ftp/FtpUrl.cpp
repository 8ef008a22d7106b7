#include "foundation/ftp/FtpUrl.h"

#include "win/text/Encoding.h"

#include <regex>

namespace {

constexpr size_t kMaxAddressLength = 4096;

// scheme ":" two or three "/" user ":" password "@" IPv4 "/" path, matched as a whole.
// The path takes what real folder names hold: letters and digits of any alphabet, blanks and
// the punctuation "/._\%:?*-+~()#".
const std::wregex& AddressPattern() {
    static const std::wregex s_pattern(
        L"([A-Za-z]{1,}):/{2,3}([[:alnum:][:punct:]]{1,}):([[:alnum:][:punct:]]{1,})@"
        L"([0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3})"
        L"(/[[:alnum:]/\\._ \\\\%:\\?\\*\\-+~()#\\u00C0-\\uFFFF]{1,})",
        std::regex_constants::ECMAScript);
    return s_pattern;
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
    // The matcher recurses per character; no real address comes near this length.
    if (p_strAddress.size() > kMaxAddressLength) return false;
    std::wsmatch l_match;
    try {
        if (!std::regex_match(p_strAddress, l_match, AddressPattern())) return false;
    } catch (const std::exception&) {
        return false; // a text too long for the matcher is no address
    }
    m_strScheme = l_match[1].str();
    m_strUser = DecodeCredential(l_match[2].str());
    m_strPassword = DecodeCredential(l_match[3].str());
    m_strHost = l_match[4].str();

    std::wstring l_strPath = l_match[5].str();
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
    return L"Ftp://" + EncodeCredential(m_strUser) + L":" + EncodeCredential(m_strPassword) + L"@" +
           m_strHost + m_strPathPrefix + L"/";
}
