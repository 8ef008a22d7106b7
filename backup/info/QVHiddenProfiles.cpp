/*
 * Holds a list of lower-case profile names, filled from numbered ini keys or by AddName, and tells
 * whether a name is in it. Names are lowered when stored and again when asked for, so a plain
 * comparison is enough. SetIniFile must come before Read or Write, and an added name reaches the
 * file only through Write.
 */
#include "backup/info/QVHiddenProfiles.h"

#include "foundation/log/Log.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

namespace {
constexpr const wchar_t* kSection = L"Quovane";
// Far more profiles than a profiles ini ever lists.
constexpr int kMaxHiddenProfiles = 1000;
} // namespace

// Only the names are taken over: this object keeps its own m_strIniPath, whereas a
// copy-constructed one takes the path too.
QVHiddenProfiles& QVHiddenProfiles::operator=(const QVHiddenProfiles& p_other) {
    if (this == &p_other) return *this;
    m_names.clear();
    m_names.insert(m_names.end(), p_other.m_names.begin(), p_other.m_names.end());
    return *this;
}

void QVHiddenProfiles::SetIniFile(const std::wstring& p_strIniPath) {
    m_strIniPath = p_strIniPath;
}

void QVHiddenProfiles::Read() {
    // Reading twice must not list every name twice.
    m_names.clear();
    // The ini call returns an unsigned number; 4294967295 becomes -1 here and is refused below.
    const int l_nCount = static_cast<int>(
        win::GetPrivateProfileInt(kSection, L"CntHiddenProfiles", 0, m_strIniPath.c_str()));
    // A damaged count must not loop four billion times or take all memory.
    if (l_nCount < 0 || l_nCount > kMaxHiddenProfiles) {
        QV_LOG_ERROR(L"CntHiddenProfiles=" + std::to_wstring(l_nCount) + L" in " + m_strIniPath +
                     L" is refused: at most " + std::to_wstring(kMaxHiddenProfiles) +
                     L" profiles are hidden");
        // The names are already cleared, so after a refused count no profile from the file is
        // hidden.
        return;
    }
    for (int l_n = 1; l_n <= l_nCount; ++l_n) {
        wchar_t l_szName[260];
        std::wstring l_strKey = L"HiddenProfile" + std::to_wstring(l_n);
        win::GetPrivateProfileString(kSection, l_strKey.c_str(), L"", l_szName, 260,
                                     m_strIniPath.c_str());
        m_names.push_back(win::text::ToLower(l_szName));
    }
}

void QVHiddenProfiles::Write() const {
    std::wstring l_strCount = std::to_wstring(m_names.size());
    // A failed write is logged and the remaining keys are still tried.
    if (!win::WritePrivateProfileString(kSection, L"CntHiddenProfiles", l_strCount.c_str(),
                                        m_strIniPath.c_str()))
        QV_LOG_ERROR(L"Unable to write!");
    for (size_t l_i = 0; l_i < m_names.size(); ++l_i) {
        // Keys count from 1, as Read expects: m_names[0] goes to HiddenProfile1.
        std::wstring l_strKey = L"HiddenProfile" + std::to_wstring(l_i + 1);
        if (!win::WritePrivateProfileString(kSection, l_strKey.c_str(), m_names[l_i].c_str(),
                                            m_strIniPath.c_str()))
            QV_LOG_ERROR(L"Unable to write!");
    }
}

bool QVHiddenProfiles::IsHidden(const std::wstring& p_strProfile) const {
    const std::wstring l_strName = win::text::ToLower(p_strProfile);
    for (const auto& l_strHidden : m_names)
        if (l_strHidden == l_strName) return true;
    return false;
}

void QVHiddenProfiles::AddName(const std::wstring& p_strProfile) {
    m_names.push_back(win::text::ToLower(p_strProfile));
}
