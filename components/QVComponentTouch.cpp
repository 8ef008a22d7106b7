/*
 * Supplies screen counts and the touch type number for the touch driver. Both counts start from
 * the selected item's values: one is such a value itself, the other sits in a registry location
 * that three of them name. The type lookup is static and needs no selection: it searches a text
 * file for the item names of the touch section and gives the number of the matching item.
 */
#include "components/QVComponentTouch.h"

#include "components/ComponentsFile.h"
#include "foundation/log/Log.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/Paths.h"
#include "foundation/util/TextReplace.h"
#include "win/text/Encoding.h"
#include "win/text/Numbers.h"

#include <climits>
#include <cmath>

namespace {

constexpr unsigned kTouchType = 1;

} // namespace

QVComponentTouch::QVComponentTouch() {
    m_nType = kTouchType;
}

// The argument is ignored, so the object keeps the type its constructor set.
void QVComponentTouch::SetType(unsigned) {
    m_nType = kTouchType;
}

int QVComponentTouch::GetScreenCount() const {
    std::wstring l_strCount = ReadItemValue(L"NumberOfScreens");
    double l_dCount = win::_wtof(l_strCount.c_str());
    // Cut toward zero, and kept within int: the cast of a value beyond it is undefined.
    if (std::isnan(l_dCount)) return 0;
    if (l_dCount >= INT_MAX) return INT_MAX;
    if (l_dCount <= INT_MIN) return INT_MIN;
    return static_cast<int>(l_dCount);
}

int QVComponentTouch::GetRegistryScreenCount() const {
    std::wstring l_strRoot = ReadItemValue(L"NumberOfScreensHKEY");
    std::wstring l_strKey = ReadItemValue(L"NumberOfScreensKey");
    std::wstring l_strValue = ReadItemValue(L"NumberOfScreensValue");
    win::DWORD l_dwCount = 0;
    // Only the root and the key must be present; an empty value name is passed on as it is.
    if (l_strRoot.empty() || l_strKey.empty() ||
        !RegReadDword(l_strRoot, l_strKey, l_strValue, l_dwCount))
        return 0;
    return static_cast<int>(l_dwCount);
}

int QVComponentTouch::GetTouchItemCount() {
    return GetItemCount(SectionOfType(kTouchType));
}

int QVComponentTouch::GetTouchTypeFromSoftwareTxt(const std::wstring& p_strComputerFile) {
    QV_LOG_MESSAGE(2, L"TouchType == 0");
    std::wstring l_strFile = win::text::ToUpper(p_strComputerFile);
    // The second replacement is tried only when the first found nothing. The upper-casing above
    // makes both ignore case: "D:\Sub\Computer.ini" becomes "D:\SUB\SOFTWARE.TXT".
    if (ReplaceAll(l_strFile, L"COMPUTER.INI", L"SOFTWARE.TXT") == 0 &&
        ReplaceAll(l_strFile, L"COMPUTER.TXT", L"SOFTWARE.TXT") == 0)
        l_strFile = L"C:\\SOFTWARE.TXT";
    QV_LOG_MESSAGE(0, l_strFile);
    if (!PathExists(l_strFile)) return 0;
    const std::wstring l_strText = win::text::ToUpper(ReadTextFile(l_strFile));

    const std::wstring l_strSection = SectionOfType(kTouchType);
    const std::wstring l_strIniPath = Components::ComponentsFilePath();
    int l_nType = 0;
    // Length of the longest name found so far. With "ELO" as item 1 and "ELO USB" as item 3, a
    // text holding "ELO USB" gives 1 first and then 3, since 7 exceeds 3.
    size_t l_nMatched = 0;
    const int l_nCount = Components::ReadItemCount(l_strSection, l_strIniPath);
    for (int l_n = 1; l_n <= l_nCount; ++l_n) {
        std::wstring l_strItem = win::text::ToUpper(Components::ReadComponentValue(
            l_strSection, Components::ItemKey(L"Item", l_n), l_strIniPath));
        QV_LOG_MESSAGE(0, l_strItem);
        // An empty name is in every text; a shorter name may be the start of a longer one.
        if (l_strItem.size() > l_nMatched && l_strText.find(l_strItem) != std::wstring::npos) {
            l_nType = l_n;
            l_nMatched = l_strItem.size();
        }
    }
    // Runs after the loop and so overrides its result, whichever item matched and even when none
    // did.
    if (l_strText.find(L"ELO (2TS)") != std::wstring::npos) l_nType = 2;
    return l_nType;
}
