#pragma once
// The C runtime's readers of decimal numbers in wide text, as the program's Windows build has
// them: leading white space, an optional sign, then digits up to the first other character;
// no digits read as 0. A value out of range is held at the type's limit, as the runtime does.
// `long` is 32 bits on Windows, so _wtol answers a LONG whatever the host's long is.

#include "win/core/Types.h"

namespace win {

int _wtoi(const wchar_t* p_psz);
LONG _wtol(const wchar_t* p_psz);

} // namespace win
