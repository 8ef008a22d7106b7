#pragma once
// Inside the machine configuration: a Win32 code as the log shows it.

#include "win/core/Types.h"

#include <string>

namespace cfg {

// "error 5 (Access is denied.)"
std::wstring Win32ErrorText(win::DWORD p_dwError);

} // namespace cfg
