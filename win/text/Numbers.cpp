#include "win/text/Numbers.h"

#include <cstdint>
#include <cwchar>
#include <limits>
#include <locale.h>

namespace win {

namespace {

// The C locale's white space, which the runtime skips before the number.
bool IsSpace(wchar_t p_c) {
    return p_c == L' ' || (p_c >= L'\t' && p_c <= L'\r');
}

template <typename T> T ReadDecimal(const wchar_t* p_psz) {
    if (!p_psz) return 0;
    while (IsSpace(*p_psz)) ++p_psz;
    bool l_bNegative = false;
    if (*p_psz == L'-' || *p_psz == L'+') l_bNegative = *p_psz++ == L'-';
    // Counted in 64 bits and held at the limit, so any run of digits is safe.
    const std::int64_t l_nLimit = l_bNegative
                                      ? -static_cast<std::int64_t>(std::numeric_limits<T>::min())
                                      : std::numeric_limits<T>::max();
    std::int64_t l_n = 0;
    for (; *p_psz >= L'0' && *p_psz <= L'9'; ++p_psz) {
        l_n = l_n * 10 + (*p_psz - L'0');
        if (l_n > l_nLimit) l_n = l_nLimit;
    }
    return static_cast<T>(l_bNegative ? -l_n : l_n);
}

} // namespace

int _wtoi(const wchar_t* p_psz) {
    return ReadDecimal<int>(p_psz);
}

LONG _wtol(const wchar_t* p_psz) {
    return ReadDecimal<LONG>(p_psz);
}

double _wtof(const wchar_t* p_psz) {
    if (!p_psz) return 0;
    // The program's Windows build never changes its C locale; a host program (Qt) sets the
    // user's, whose decimal comma would cut "2.9" at the point.
    static const locale_t s_cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return ::wcstod_l(p_psz, nullptr, s_cLocale);
}

namespace text {

bool ReadPositiveNumber(const std::wstring& p_str, size_t p_nMaxDigits, DWORD& p_n) {
    if (p_str.empty() || p_str.size() > p_nMaxDigits || p_str.size() > 9) return false;
    DWORD l_n = 0;
    for (wchar_t l_c : p_str) {
        if (l_c < L'0' || l_c > L'9') return false;
        l_n = l_n * 10 + static_cast<DWORD>(l_c - L'0');
    }
    if (l_n == 0) return false;
    p_n = l_n;
    return true;
}

} // namespace text
} // namespace win
