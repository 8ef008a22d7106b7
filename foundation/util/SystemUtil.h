#pragma once
// The system: its message texts and the reboot.

#include "win/core/Types.h"

#include <string>

// The system's text for a Win32 error code, empty when it has none.
std::wstring FormatSystemError(win::DWORD p_dwError);

// Enables the shutdown privilege and asks Windows to shut down with the flags (callers pass
// EWX_REBOOT). True when the request was accepted; false when the privilege is not held or
// Windows refused, so that the caller can tell the user the PC will not restart by itself.
bool RebootSystem(win::UINT p_uFlags);
