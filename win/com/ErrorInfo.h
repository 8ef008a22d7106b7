#pragma once
// The description a failing COM-style call leaves for its caller (as IErrorInfo carries it),
// per thread: what failed, for example the path of a file an image could not take.

#include "win/com/ComTypes.h"

#include <string>

namespace win {

// Sets the calling thread's error description (empty clears it).
void SetErrorDescription(const std::wstring& p_strDescription);
// The description and clears it: S_OK with one, S_FALSE (and an empty text) without.
HRESULT GetErrorDescription(std::wstring* p_pstrDescription);

} // namespace win
