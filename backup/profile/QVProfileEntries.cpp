/*
 * Builds the list of profiles from a numbered ini section, marks those that Computer.ini hides,
 * and answers queries by zero-based index. Read fills both lists anew and needs the ini paths set
 * before; the other methods only look at the result, so an index from Find holds until the next
 * Read.
 */
#include "backup/profile/QVProfileEntries.h"

#include "backup/info/QVHiddenProfiles.h"
#include "foundation/settings/IniValues.h"
#include "foundation/util/Paths.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <algorithm>

namespace {

constexpr const wchar_t* kListSection = L"Quovane";

} // namespace

void QVProfileEntries::Read() {
    m_hiddenNames.clear();
    m_entries.clear();
    if (m_strComputerIniPath.empty() || !PathExists(m_strComputerIniPath)) return;

    QVHiddenProfiles l_hidden;
    l_hidden.SetIniFile(m_strComputerIniPath);
    l_hidden.Read();
    for (const std::wstring& l_strName : l_hidden.GetNames()) {
        if (static_cast<int>(m_hiddenNames.size()) >= kMaxEntries) break;
        m_hiddenNames.push_back(l_strName);
    }

    // Compared as unsigned, a count of "-1" becomes kMaxEntries instead of a negative number.
    const int l_nCount = std::min<unsigned>(
        win::GetPrivateProfileInt(kListSection, L"CntEntries", 0, m_strProfilesIniPath.c_str()),
        kMaxEntries);
    for (int l_n = 1; l_n <= l_nCount; ++l_n) {
        Entry l_entry;
        l_entry.strName =
            ReadIniString(kListSection, AppendIndex(L"Entry", l_n), m_strProfilesIniPath);
        l_entry.strType = ReadIniString(l_entry.strName, L"Type", m_strProfilesIniPath);
        const std::wstring l_strLower = win::text::ToLower(l_entry.strName);
        // The search is exact, so it relies on the hidden names being in lower case.
        l_entry.bHidden = std::find(m_hiddenNames.begin(), m_hiddenNames.end(), l_strLower) !=
                          m_hiddenNames.end();
        m_entries.push_back(l_entry);
    }
}

std::wstring QVProfileEntries::GetName(int p_nIndex) const {
    return IsIndex(p_nIndex) ? m_entries[p_nIndex].strName : std::wstring();
}

std::wstring QVProfileEntries::GetType(int p_nIndex) const {
    return IsIndex(p_nIndex) ? m_entries[p_nIndex].strType : std::wstring();
}

bool QVProfileEntries::IsHidden(int p_nIndex) const {
    // An index out of range counts as hidden.
    return !IsIndex(p_nIndex) || m_entries[p_nIndex].bHidden;
}

int QVProfileEntries::Find(const std::wstring& p_strName) const {
    for (int l_i = 0; l_i < GetEntryCount(); ++l_i)
        if (win::text::EqualNoCase(m_entries[l_i].strName, p_strName)) return l_i;
    return kNotFound;
}
