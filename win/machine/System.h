#pragma once
// What the process knows of itself and its PC: the program's path, the Windows folder and the
// user name as machine.ini [Machine] gives them; the computer name from the registry
// (ComputerName.h).

#include "win/core/Types.h"
#include "win/machine/ComputerName.h"

#include <string>

namespace win {

// The program's Windows path (machine.ini [Machine] ProgramPath). A null module is the program.
// Returns the length copied; with a short buffer, the buffer is filled with the cut text,
// NUL-terminated, and ERROR_INSUFFICIENT_BUFFER is set, as on Windows.
DWORD GetModuleFileName(HMODULE p_hModule, wchar_t* p_pBuffer, DWORD p_nSize);
UINT GetWindowsDirectory(wchar_t* p_pBuffer, UINT p_nSize);
UINT GetSystemDirectory(wchar_t* p_pBuffer, UINT p_nSize);
// The active name (the one the PC booted with), as a NetBIOS name.
BOOL GetComputerName(wchar_t* p_pBuffer, DWORD* p_pnSize);
BOOL GetUserName(wchar_t* p_pBuffer, DWORD* p_pnSize);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    wchar_t szCSDVersion[128];
};
using OSVERSIONINFO = OSVERSIONINFOW;

// machine.ini [Machine] WindowsVersion ("5.1.2600", the default), CSDVersion ("Service Pack 3")
// and PlatformId (VER_PLATFORM_WIN32_NT). dwOSVersionInfoSize must be sizeof(OSVERSIONINFOW),
// else ERROR_INVALID_PARAMETER.
BOOL GetVersionEx(OSVERSIONINFOW* p_pInfo);

namespace sys {
std::wstring ProgramPath();
std::wstring WindowsDirectory(); // "C:\Windows", no trailing "\"
std::wstring UserName();
} // namespace sys

} // namespace win
