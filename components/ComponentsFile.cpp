/*
 * Names the components file and its numbered keys, and reads single values and the item count from
 * it. ReadItemCount gets its text through ReadComponentValue and bounds the number, so that a
 * caller can loop from 1 to the result without checks of its own.
 */
#include "components/ComponentsFile.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/Paths.h"
#include "win/text/Numbers.h"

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
    return ReadIniString(p_strSection, p_strKey, p_strIniPath);
}

int ReadItemCount(const std::wstring& p_strSection, const std::wstring& p_strIniPath) {
    if (p_strSection.empty() || p_strIniPath.empty()) return 0;
    if (!PathExists(p_strIniPath)) {
        QV_LOG_ERROR(L"Components file not found: " + p_strIniPath);
        return 0;
    }
    // Read as text: the profile's integer reader turns "-5" into 4294967291.
    std::wstring l_strCount = ReadComponentValue(p_strSection, L"CntItems", p_strIniPath);
    // Text that does not start with a number converts to 0, so a missing or unreadable CntItems
    // means no items.
    const int l_nCount = win::_wtoi(l_strCount.c_str());
    if (l_nCount < 0) {
        QV_LOG_ERROR(L"[" + p_strSection + L"] CntItems=" + l_strCount + L" taken as 0");
        return 0;
    }
    // With CntItems=250 the caller gets 100 and reads no key beyond Item100.
    if (l_nCount > kMaxItems) {
        QV_LOG_ERROR(L"[" + p_strSection + L"] CntItems=" + l_strCount + L" cut to " +
                     std::to_wstring(kMaxItems));
        return kMaxItems;
    }
    return l_nCount;
}

} // namespace Components
