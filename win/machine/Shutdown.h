#pragma once
// Shutting the PC down: ExitWindowsEx records the request in the machine root, where a boot of
// the machine (or a test) finds it. Shutting down and rebooting need the shutdown privilege
// enabled in the process token, as on Windows.

#include "win/core/Types.h"

#include <optional>

namespace win {

constexpr UINT EWX_LOGOFF = 0x00;
constexpr UINT EWX_SHUTDOWN = 0x01;
constexpr UINT EWX_REBOOT = 0x02;
constexpr UINT EWX_FORCE = 0x04;
constexpr UINT EWX_POWEROFF = 0x08;
constexpr UINT EWX_FORCEIFHUNG = 0x10;

// TRUE when the request is recorded; ERROR_PRIVILEGE_NOT_HELD without the shutdown privilege
// (a log-off needs none).
BOOL ExitWindowsEx(UINT p_uFlags, DWORD p_dwReason);

namespace machine {
// The flags of the request not yet played by a boot; none when there is none.
std::optional<UINT> PendingShutdown();
void ClearPendingShutdown();
} // namespace machine

} // namespace win
