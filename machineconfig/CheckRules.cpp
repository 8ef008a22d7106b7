/*
 * Compares addresses and machine numbers as digit texts without converting them to integers, so a
 * long number cannot overflow. AmsNetIdFitsAddress splits both its texts at the dots and compares
 * them part by part; SameKomission compares whole texts, and both share the same rule for equal
 * numbers.
 */
#include "machineconfig/CheckRules.h"

#include "network/QVNetworkAdapters.h"

#include <algorithm>
#include <vector>

namespace cfg {

namespace {

// An empty text is refused, so two empty parts do not count as the same number.
bool IsDigits(const std::wstring& p_str) {
    return !p_str.empty() && std::all_of(p_str.begin(), p_str.end(),
                                         [](wchar_t p_ch) { return p_ch >= L'0' && p_ch <= L'9'; });
}

// Leading zeros dropped, so that digit texts of any length compare as numbers.
std::wstring WithoutLeadingZeros(const std::wstring& p_str) {
    // A text of zeros alone has no such position and becomes "0", so "000" equals "0".
    const size_t l_nFirst = p_str.find_first_not_of(L'0');
    return l_nFirst == std::wstring::npos ? std::wstring(L"0") : p_str.substr(l_nFirst);
}

std::vector<std::wstring> Parts(const std::wstring& p_str) {
    std::vector<std::wstring> l_parts;
    size_t l_nStart = 0;
    for (;;) {
        const size_t l_nDot = p_str.find(L'.', l_nStart);
        // After the last dot the length runs past the end and substr cuts it there; "1." gives "1"
        // and an empty part.
        l_parts.push_back(p_str.substr(l_nStart, l_nDot - l_nStart));
        if (l_nDot == std::wstring::npos) return l_parts;
        l_nStart = l_nDot + 1;
    }
}

bool SameNumber(const std::wstring& p_strA, const std::wstring& p_strB) {
    return IsDigits(p_strA) && IsDigits(p_strB) &&
           WithoutLeadingZeros(p_strA) == WithoutLeadingZeros(p_strB);
}

} // namespace

bool AmsNetIdFitsAddress(const std::wstring& p_strAmsNetId, const std::wstring& p_strAddress) {
    // Has to come first, because the loop below indexes l_address up to 3 without checking its
    // size.
    if (!QVNetworkAdapters::IsUsableIpAddress(p_strAddress)) return false;
    const std::vector<std::wstring> l_id = Parts(p_strAmsNetId);
    const std::vector<std::wstring> l_address = Parts(p_strAddress);
    if (l_id.size() < 4) return false;
    for (size_t l_n = 0; l_n < 4; ++l_n)
        if (!SameNumber(l_id[l_n], l_address[l_n])) return false;
    return true;
}

bool SameKomission(const std::wstring& p_strPlate, const std::wstring& p_strMachineNumber) {
    if (IsDigits(p_strPlate) && IsDigits(p_strMachineNumber))
        return SameNumber(p_strPlate, p_strMachineNumber);
    return p_strPlate == p_strMachineNumber;
}

} // namespace cfg
