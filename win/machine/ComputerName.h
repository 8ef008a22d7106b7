#pragma once
// The computer name, kept where Windows keeps it: the name the PC runs under is the volatile
// key ActiveComputerName, which a boot fills from ComputerName\ComputerName; a name written
// there is pending until the next boot. A registry without them is given machine.ini
// [Machine] ComputerName when it is first opened (see SeedComputerName).

#include "win/core/Types.h"

#include <string>

namespace win {

// Characters of a NetBIOS name, the form GetComputerName answers.
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

namespace machine {

// Below HKEY_LOCAL_MACHINE; the value of both is "ComputerName".
constexpr const wchar_t* kComputerNameKey =
    L"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
constexpr const wchar_t* kActiveComputerNameKey =
    L"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName";
constexpr const wchar_t* kComputerNameValue = L"ComputerName";

// machine.ini [Machine] ComputerName ("QUOVANE-PC" when missing), cut to a NetBIOS name.
std::wstring ConfiguredComputerName();

// The boot's step: the pending name becomes the active one (machine.ini's when none is
// pending). Returns a Win32 code.
DWORD ActivateComputerName();

} // namespace machine

namespace sys {
// The active name; machine.ini's while the registry cannot answer.
std::wstring ComputerName();
// The name the next boot activates; the active one when none is written.
std::wstring PendingComputerName();
} // namespace sys

} // namespace win
