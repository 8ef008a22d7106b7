#include "foundation/version/GVersionInfo.h"

#include "foundation/util/QVStringlist.h"

#include <cstdio>
#include <limits>

GVersionInfo::GVersionInfo(double p_dValue) {
    char l_sz[400];
    std::snprintf(l_sz, sizeof l_sz, "%f", p_dValue);
    std::string l_str = l_sz;
    while (!l_str.empty() && l_str.back() == '0') l_str.pop_back();
    Parse(std::wstring(l_str.begin(), l_str.end()));
}

void GVersionInfo::Parse(const std::wstring& p_strText) {
    for (unsigned& l_n : m_nParts) l_n = 0;
    m_bValid = false;
    QVStringlist l_items;
    l_items.SetSeparators(L".");
    l_items.Split(p_strText);
    if (l_items.size() > 4) return;
    unsigned l_nValues[4] = {0, 0, 0, 0};
    unsigned l_nIndex = 0;
    for (const std::wstring& l_strItem : l_items) {
        unsigned long long l_n = 0;
        for (wchar_t l_c : l_strItem) {
            if (l_c < L'0' || l_c > L'9') return;
            // A part too big for 32 bits is no version either.
            l_n = l_n * 10 + static_cast<unsigned>(l_c - L'0');
            if (l_n > std::numeric_limits<unsigned>::max()) return;
        }
        l_nValues[l_nIndex++] = static_cast<unsigned>(l_n);
    }
    for (unsigned l_i = 0; l_i < 4; ++l_i) m_nParts[l_i] = l_nValues[l_i];
    m_bValid = true;
}

bool GVersionInfo::operator==(const GVersionInfo& p_other) const {
    for (unsigned l_i = 0; l_i < 4; ++l_i)
        if (m_nParts[l_i] != p_other.m_nParts[l_i]) return false;
    return true;
}

bool GVersionInfo::operator<(const GVersionInfo& p_other) const {
    for (unsigned l_i = 0; l_i < 4; ++l_i)
        if (m_nParts[l_i] != p_other.m_nParts[l_i]) return m_nParts[l_i] < p_other.m_nParts[l_i];
    return false;
}

std::wstring GVersionInfo::ToString() const {
    return std::to_wstring(m_nParts[0]) + L"." + std::to_wstring(m_nParts[1]) + L"." +
           std::to_wstring(m_nParts[2]) + L"." + std::to_wstring(m_nParts[3]);
}
