#pragma once
// printf-style texts with one HRESULT ("...Error:0x%08x"), as the back-end's messages need.

#include "win/com/ComTypes.h"

#include <string>

namespace burn {

// The pattern with its "%08x" replaced by the HRESULT in eight lower-case hex digits and, when
// it has a "%d" before it, that by the number.
std::wstring FormatHResult(const wchar_t* p_pszPattern, win::HRESULT p_hr);
std::wstring FormatHResult(const wchar_t* p_pszPattern, long p_nNumber, win::HRESULT p_hr);

} // namespace burn
