#include "foundation/util/TextMatch.h"

bool WildcardMatch(const std::wstring& p_strPattern, const std::wstring& p_strText) {
    // Iterative, with one back-track point at the last "*": linear for ordinary patterns and
    // no recursion on long names.
    size_t l_nP = 0, l_nT = 0;
    size_t l_nStar = std::wstring::npos, l_nStarText = 0;
    while (l_nT < p_strText.size()) {
        if (l_nP < p_strPattern.size() &&
            (p_strPattern[l_nP] == L'?' || p_strPattern[l_nP] == p_strText[l_nT]) &&
            p_strPattern[l_nP] != L'*') {
            ++l_nP;
            ++l_nT;
        } else if (l_nP < p_strPattern.size() && p_strPattern[l_nP] == L'*') {
            l_nStar = l_nP++;
            l_nStarText = l_nT;
        } else if (l_nStar != std::wstring::npos) {
            l_nP = l_nStar + 1;
            l_nT = ++l_nStarText;
        } else {
            return false;
        }
    }
    while (l_nP < p_strPattern.size() && p_strPattern[l_nP] == L'*') ++l_nP;
    return l_nP == p_strPattern.size();
}

std::wstring ExtractDelimited(const std::wstring& p_strText, wchar_t p_c) {
    size_t l_nFirst = p_strText.find(p_c);
    if (l_nFirst == std::wstring::npos) return std::wstring();
    size_t l_nSecond = p_strText.find(p_c, l_nFirst + 1);
    if (l_nSecond == std::wstring::npos) return std::wstring();
    return p_strText.substr(l_nFirst, l_nSecond - l_nFirst + 1);
}

std::wstring GetLastIpOctet(const std::wstring& p_strAddress) {
    size_t l_nDot = p_strAddress.rfind(L'.');
    if (l_nDot == std::wstring::npos) return std::wstring();
    std::wstring l_str = p_strAddress.substr(l_nDot + 1);
    bool l_bNumber = !l_str.empty();
    bool l_bNonZero = false;
    for (wchar_t l_c : l_str) {
        if (l_c < L'0' || l_c > L'9') l_bNumber = false;
        if (l_c != L'0') l_bNonZero = true;
    }
    return l_bNumber && l_bNonZero ? l_str : std::wstring(L"0");
}
