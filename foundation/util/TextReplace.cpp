#include "foundation/util/TextReplace.h"

#include "win/text/Encoding.h"

#include <algorithm>

int ReplaceAll(std::wstring& p_str, const std::wstring& p_strFrom, const std::wstring& p_strTo) {
    if (p_strFrom.empty()) return 0;
    int l_nCount = 0;
    size_t l_n = 0;
    while ((l_n = p_str.find(p_strFrom, l_n)) != std::wstring::npos) {
        p_str.replace(l_n, p_strFrom.size(), p_strTo);
        l_n += p_strTo.size();
        ++l_nCount;
    }
    return l_nCount;
}

int ReplaceAllNoCase(std::wstring& p_str, const std::wstring& p_strFrom,
                     const std::wstring& p_strTo) {
    if (p_strFrom.empty()) return 0;
    const std::wstring l_strFrom = win::text::ToUpper(p_strFrom);
    std::wstring l_strUpper = win::text::ToUpper(p_str);
    int l_nCount = 0;
    size_t l_n = 0;
    while ((l_n = l_strUpper.find(l_strFrom, l_n)) != std::wstring::npos) {
        p_str.replace(l_n, l_strFrom.size(), p_strTo);
        l_strUpper.replace(l_n, l_strFrom.size(), p_strTo);
        l_n += p_strTo.size();
        ++l_nCount;
    }
    return l_nCount;
}

int RemoveAll(std::wstring& p_str, wchar_t p_c) {
    size_t l_nBefore = p_str.size();
    p_str.erase(std::remove(p_str.begin(), p_str.end(), p_c), p_str.end());
    return static_cast<int>(l_nBefore - p_str.size());
}
