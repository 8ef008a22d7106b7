#include "foundation/util/QVStringlist.h"

void QVStringlist::Split(const std::wstring& p_strText) {
    clear();
    size_t l_nStart = 0;
    while (l_nStart < p_strText.size()) {
        size_t l_nEnd = p_strText.find_first_of(m_strSeparators, l_nStart);
        if (l_nEnd == std::wstring::npos) l_nEnd = p_strText.size();
        if (l_nEnd > l_nStart) push_back(p_strText.substr(l_nStart, l_nEnd - l_nStart));
        l_nStart = l_nEnd + 1;
    }
}
