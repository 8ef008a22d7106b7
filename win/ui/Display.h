#pragma once
// The display settings of the PC's one panel. machine.ini [Display] says which modes the panel
// takes and which one the PC is in before anything changed it:
//
//   [Display]
//   Modes=640x480x8@60; 800x600x16@60,75; 1280x1024x16@60
//   Mode=800x600x16@60
//
// Without Modes (or with none that reads) the panel takes kDefaultModes; without a Mode that
// is one of them, it starts in the first mode listed (kDefaultMode for the default list). The
// current mode and the registry mode (the one a boot returns to) live in the machine root's
// "display.state", shared by the machine's processes. A change without CDS_UPDATEREGISTRY
// lasts until the next boot.

#include "win/core/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace win {

constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

constexpr DWORD ENUM_CURRENT_SETTINGS = static_cast<DWORD>(-1);
constexpr DWORD ENUM_REGISTRY_SETTINGS = static_cast<DWORD>(-2);

constexpr DWORD CDS_UPDATEREGISTRY = 0x00000001;
constexpr DWORD CDS_TEST = 0x00000002;
constexpr DWORD CDS_FULLSCREEN = 0x00000004;
constexpr DWORD CDS_GLOBAL = 0x00000008;
constexpr DWORD CDS_SET_PRIMARY = 0x00000010;
constexpr DWORD CDS_NORESET = 0x10000000;

constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_RESTART = 1;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_NOTUPDATED = -3;
constexpr LONG DISP_CHANGE_BADFLAGS = -4;
constexpr LONG DISP_CHANGE_BADPARAM = -5;

constexpr size_t CCHDEVICENAME = 32;

// The display part of the record; the printer fields of Windows's record are not kept.
struct DEVMODEW {
    wchar_t dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};
using DEVMODE = DEVMODEW;

// The primary display (a null name or "\\.\DISPLAY1"): ENUM_CURRENT_SETTINGS, the mode now;
// ENUM_REGISTRY_SETTINGS, the mode a boot returns to; 0, 1, ... the accepted modes, one per
// frequency, FALSE past the last. dmSize must be at least sizeof(DEVMODEW) (ERROR_INVALID_PARAMETER
// otherwise); another device is ERROR_FILE_NOT_FOUND.
BOOL EnumDisplaySettings(const wchar_t* p_pszDeviceName, DWORD p_iModeNum, DEVMODEW* p_pDevMode);
// The fields dmFields names replace those of the current mode; the result must be an accepted
// mode (DISP_CHANGE_BADMODE). Without a frequency, the current one when the new mode takes it,
// else the mode's first. CDS_TEST only checks. CDS_UPDATEREGISTRY makes it the registry mode
// too; CDS_GLOBAL only goes with it (DISP_CHANGE_BADFLAGS). A null record with no flags returns
// to the registry mode. DISP_CHANGE_FAILED when the state cannot be kept.
LONG ChangeDisplaySettings(DEVMODEW* p_pDevMode, DWORD p_dwFlags);

namespace display {

struct Mode {
    DWORD nWidth = 0;
    DWORD nHeight = 0;
    DWORD nBitsPerPel = 0;
    DWORD nFrequency = 0;
    bool operator==(const Mode& p_other) const;
    bool operator!=(const Mode& p_other) const { return !(*this == p_other); }
};

constexpr const wchar_t* kDefaultModes =
    L"640x480x8@60; 800x600x16@60,75; 1024x768x16@60,75; 1280x1024x16@60,75";
constexpr const wchar_t* kDefaultMode = L"800x600x16@60";

// "WxHxBPP@HZ".
std::wstring Format(const Mode& p_mode);
// One mode "WxHxBPP@HZ"; none for any other text.
std::optional<Mode> Parse(const std::wstring& p_strText);

// What machine.ini gives, one Mode per frequency, in its order.
std::vector<Mode> AcceptedModes();
// Each [Display] entry that did not read, naming its machine.ini line; empty when all did.
std::vector<std::string> Problems();

// The mode now and the one a boot returns to.
Mode Current();
Mode Registry();

// At a boot: the current mode becomes the registry mode. 0 or the Win32 code.
DWORD ResetForBoot();

} // namespace display
} // namespace win
