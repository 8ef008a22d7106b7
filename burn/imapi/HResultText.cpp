/*
 * Formats an HRESULT, and in one overload a number before it, into a wide message pattern.
 */
#include "burn/imapi/HResultText.h"

#include <cwchar>
#include <vector>

namespace burn {

std::wstring FormatHResult(const wchar_t* p_pszPattern, win::HRESULT p_hr) {
    // "%08x" grows from 4 to 8 characters, so 32 spare ones also hold the terminator.
    std::vector<wchar_t> l_buffer(std::wcslen(p_pszPattern) + 32);
    std::swprintf(l_buffer.data(), l_buffer.size(), p_pszPattern, static_cast<unsigned>(p_hr));
    return l_buffer.data();
}

std::wstring FormatHResult(const wchar_t* p_pszPattern, long p_nNumber, win::HRESULT p_hr) {
    std::vector<wchar_t> l_buffer(std::wcslen(p_pszPattern) + 48);
    std::swprintf(l_buffer.data(), l_buffer.size(), p_pszPattern, static_cast<int>(p_nNumber),
                  static_cast<unsigned>(p_hr));
    return l_buffer.data();
}

} // namespace burn
