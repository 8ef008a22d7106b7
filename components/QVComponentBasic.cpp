/*
 * Holds the item names of one section in memory and remembers which of them is selected, while
 * values are fetched from the ini file by the selected number. ReadItems has to come first,
 * because both setters look in the list it fills. Both drop the old selection before they test the
 * new one, so a failed call leaves nothing selected.
 */
#include "components/QVComponentBasic.h"

#include "components/ComponentsFile.h"
#include "foundation/log/Log.h"
#include "win/text/Encoding.h"

namespace Components {

QVComponentBasic::QVComponentBasic() : m_strIniFile(GetDefaultIniPath()) {
    QV_LOG_NAMED_VALUE(0, L"l_bIniFileIsDefined", !m_strIniFile.empty());
}

QVComponentBasic::~QVComponentBasic() = default;

void QVComponentBasic::ReadItems(const std::wstring& p_strSection) {
    m_strSection = p_strSection;
    // The old index could name another item, or none, in the new list.
    ClearSelection();
    m_strItemNames.clear();
    const int l_nCount = ReadItemCount(m_strSection, m_strIniFile);
    // Empty names are stored too, so that position and item number stay in step: with Item2
    // missing, Item3 is still at [2] and GetValue reads Copy3.
    for (int l_n = 1; l_n <= l_nCount; ++l_n)
        m_strItemNames.push_back(win::text::ToUpper(
            ReadComponentValue(m_strSection, ItemKey(L"Item", l_n), m_strIniFile)));
    QV_LOG_MESSAGE(0, L"[" + m_strSection + L"] of " + m_strIniFile + L": " +
                          std::to_wstring(l_nCount) + L" items");
}

void QVComponentBasic::SetItemName(const std::wstring& p_strName) {
    QV_LOG_NAMED_VALUE(0, L"l_bIniFileDefined", !m_strIniFile.empty());
    ClearSelection();
    // Empty slots are items that do not exist; an empty name would select the first of them.
    if (p_strName.empty()) return;
    for (size_t l_n = 0; l_n < m_strItemNames.size(); ++l_n) {
        if (!win::text::EqualNoCase(m_strItemNames[l_n], p_strName)) continue;
        m_nSelectedIndex = static_cast<int>(l_n);
        m_strItemName = win::text::ToUpper(p_strName);
        m_bSelected = true;
        return;
    }
    QV_LOG_ERROR(L"No item " + p_strName + L" in [" + m_strSection + L"]");
}

void QVComponentBasic::SetItemIndex(int p_nItem) {
    ClearSelection();
    // The range tests stand before the subscript, which would otherwise reach outside the vector
    // for 0 or a number past the count.
    if (p_nItem < 1 || p_nItem > GetItemCount() || m_strItemNames[p_nItem - 1].empty()) {
        QV_LOG_ERROR(L"No item " + std::to_wstring(p_nItem) + L" in [" + m_strSection + L"]");
        return;
    }
    m_nSelectedIndex = p_nItem - 1;
    m_strItemName = m_strItemNames[m_nSelectedIndex];
    m_bSelected = true;
}

std::wstring QVComponentBasic::GetValue(const std::wstring& p_strPrefix) const {
    if (!m_bSelected) return std::wstring();
    return ReadComponentValue(m_strSection, ItemKey(p_strPrefix, m_nSelectedIndex + 1),
                              m_strIniFile);
}

std::wstring QVComponentBasic::GetDefaultIniPath() {
    return ComponentsFilePath();
}

// Index 0 is also that of item 1, so m_bSelected is what tells a selection from none.
void QVComponentBasic::ClearSelection() {
    m_nSelectedIndex = 0;
    m_strItemName.clear();
    m_bSelected = false;
}

} // namespace Components
