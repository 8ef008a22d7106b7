#pragma once
// What the Nero back-end asks of the layers below it: the registry, Computer.ini, the drive
// search and the message pump.

#include "win/core/Types.h"

#include <string>

namespace burn::nero {

// Whether Nero is installed: HKEY_LOCAL_MACHINE "Software\ahead" opens (through the key pool).
bool IsNeroInstalled();
// HKEY_CURRENT_USER "Software\ahead\Nero - Burning Rom\General" "EjectTheCDLater" = 1,
// through the key pool.
void SetEjectTheCdLater();
// Computer.ini [Burner] Speed, default 0.
int ReadBurnSpeed();
// The root of the first CD-ROM drive, empty when there is none.
std::wstring FindCdRomDrive();
// Dispatches every pending message of the calling thread, then of the window.
void PumpAllMessages(win::HWND p_hWindow);

} // namespace burn::nero
