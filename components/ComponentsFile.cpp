#include "components/ComponentsFile.h"

#include "foundation/log/Log.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/Paths.h"
#include "win/ini/PrivateProfile.h"

#include <climits>

namespace Components {

std::wstring ComponentsFilePath() {
    return GetModuleDirectory() + L"Components.ini";
}

std::wstring ItemKey(const std::wstring& p_strPrefix, int p_nItem) {
    return p_strPrefix + std::to_wstring(p_nItem);
}

std::wstring ReadComponentValue(const std::wstring& p_strSection, const std::wstring& p_strKey,
                                const std::wstring& p_strIniPath) {
    if (p_strSection.empty() || p_strIniPath.empty()) return std::wstring();
    std::wstring l_str(kValueBufferChars, L'\0');
    win::DWORD l_n =
        win::GetPrivateProfileString(p_strSection.c_str(), p_strKey.c_str(), L"", &l_str[0],
                                     kValueBufferChars, p_strIniPath.c_str());
    l_str.resize(l_n);
    return l_str;
}

int ReadItemCount(const std::wstring& p_strSection, const std::wstring& p_strIniPath) {
    if (p_strSection.empty() || p_strIniPath.empty()) return 0;
    if (!PathExists(p_strIniPath)) {
        QV_LOG_ERROR(L"Components file not found: " + p_strIniPath);
        return 0;
    }
    // Read as text: the profile's integer reader turns "-5" into 4294967291.
    std::wstring l_strCount = ReadComponentValue(p_strSection, L"CntItems", p_strIniPath);
    size_t l_nPos = l_strCount.find_first_not_of(L" \t");
    if (l_nPos == std::wstring::npos) return 0;
    bool l_bNegative = l_strCount[l_nPos] == L'-';
    if (l_bNegative || l_strCount[l_nPos] == L'+') ++l_nPos;
    long long l_nCount = 0;
    for (; l_nPos < l_strCount.size() && l_strCount[l_nPos] >= L'0' && l_strCount[l_nPos] <= L'9';
         ++l_nPos) {
        l_nCount = l_nCount * 10 + (l_strCount[l_nPos] - L'0');
        if (l_nCount > INT_MAX) break; // far past the slots already
    }
    if (l_bNegative && l_nCount > 0) {
        QV_LOG_ERROR(L"[" + p_strSection + L"] CntItems=" + l_strCount + L" taken as 0");
        return 0;
    }
    if (l_nCount > kMaxItems) {
        QV_LOG_ERROR(L"[" + p_strSection + L"] CntItems=" + l_strCount + L" cut to " +
                     std::to_wstring(kMaxItems));
        return kMaxItems;
    }
    return static_cast<int>(l_nCount);
}

} // namespace Components
