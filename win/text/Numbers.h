#pragma once
// The C runtime's readers of decimal numbers in wide text, as the program's Windows build has
// them: leading white space, an optional sign, then digits up to the first other character;
// no digits read as 0. A value out of range is held at the type's limit, as the runtime does.
// `long` is 32 bits on Windows, so _wtol answers a LONG whatever the host's long is.

#include "win/core/Types.h"

#include <string>

namespace win {

int _wtoi(const wchar_t* p_psz);
LONG _wtol(const wchar_t* p_psz);
// A decimal number with a fraction and an exponent ("2.9", "-1.5e3"), read as the runtime's C
// locale reads it whatever the host's locale: the decimal point is always '.'. No number reads
// as 0; a value beyond double's range is HUGE_VAL with its sign.
double _wtof(const wchar_t* p_psz);

namespace text {
// A number of the emulation's own descriptions (machine.ini): digits only, 1 to p_nMaxDigits
// (at most 9) of them, not 0; no sign or blank, which there is a typo. False, p_n unchanged,
// for anything else.
bool ReadPositiveNumber(const std::wstring& p_str, size_t p_nMaxDigits, DWORD& p_n);
} // namespace text

} // namespace win
