/*
 * Loads one ini section into a map and answers lookups from it, so the file is read by Load and
 * not by Get. Load asks for the section with a growing buffer, then splits the returned run of
 * null-terminated key=value strings. A second Load replaces the values of the first.
 */
#include "backup/profile/SectionValues.h"

#include "foundation/log/Log.h"
#include "win/ini/IniLine.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <vector>

namespace {

constexpr size_t kValueChars = 259;
// Characters of a section read at most; far beyond any profile or list this program writes.
constexpr win::DWORD kMaxSectionChars = 8u * 1024 * 1024;

} // namespace

// Keys that differ only in case are equal to the map, which both Get and the first-key rule in
// Load rely on.
bool SectionValues::NoCaseLess::operator()(const std::wstring& p_a, const std::wstring& p_b) const {
    return win::text::CompareNoCase(p_a, p_b) < 0;
}

void SectionValues::Load(const std::wstring& p_strIniPath, const std::wstring& p_strSection) {
    m_values.clear();
    std::vector<wchar_t> l_buffer(32 * 1024);
    win::DWORD l_dwChars = 0;
    for (;;) {
        const win::DWORD l_dwSize = static_cast<win::DWORD>(l_buffer.size());
        // With the first 32768 characters, an answer of 32766 means cut off, and the buffer
        // doubles until the limit is reached.
        l_dwChars = win::GetPrivateProfileSection(p_strSection.c_str(), l_buffer.data(), l_dwSize,
                                                  p_strIniPath.c_str());
        // Windows answers size - 2 when the section did not fit.
        if (l_dwChars + 2 < l_dwSize) break;
        if (l_dwSize >= kMaxSectionChars) {
            QV_LOG_ERROR(L"[" + p_strSection + L"] of " + p_strIniPath +
                         L" is too long: only its beginning is read");
            break;
        }
        l_buffer.assign(static_cast<size_t>(l_dwSize) * 2, L'\0');
    }
    for (const wchar_t* l_p = l_buffer.data(); l_p < l_buffer.data() + l_dwChars && *l_p;) {
        const std::wstring l_strPair(l_p);
        l_p += l_strPair.size() + 1;
        // Only the first '=' separates: "a=b=c" gives key "a" and value "b=c". Lines without one
        // are skipped.
        const size_t l_nEqual = l_strPair.find(L'=');
        if (l_nEqual == std::wstring::npos) continue;
        std::wstring l_strValue =
            win::ini::Unquote(l_strPair.c_str() + l_nEqual + 1, l_strPair.size() - l_nEqual - 1);
        // Cut after unquoting, so enclosing quotes do not count towards the 259.
        if (l_strValue.size() > kValueChars) l_strValue.resize(kValueChars);
        // The first key of a name is the one Windows reads.
        m_values.emplace(l_strPair.substr(0, l_nEqual), l_strValue);
    }
}

std::wstring SectionValues::Get(const std::wstring& p_strKey) const {
    auto l_it = m_values.find(p_strKey);
    return l_it == m_values.end() ? std::wstring() : l_it->second;
}
