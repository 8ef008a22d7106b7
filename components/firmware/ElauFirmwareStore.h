#pragma once
// The PC's store of servo firmware: below %LOCALBACKUPDIR% (default d:\Backup), the folder
// Elau\<type name>\ holds one folder per firmware version, named "V00_" + the firmware number
// + the rest of the version with "_" between the parts (V00_12_01_05 is 00.12.01.05 of
// firmware 12).
//
// The folder for a type and a number is the one whose name has the number followed by "_" or
// its end (so firmware 1 never takes V00_12) and, of several, the highest version. Files that
// are named like such folders are no firmware and are passed over.

#include <string>

namespace elau {

// Letters, digits, "_" and "-", and not empty: the only type names that are ever put into a
// path (a name from the controller's file could otherwise climb out of the store).
bool IsTypeName(const std::wstring& p_strType);

// %LOCALBACKUPDIR%, default "d:\Backup", without a trailing backslash.
std::wstring StoreFolder();

// The version text a folder's name gives for the type: the name from its last backslash on,
// upper-cased, without any "V", backslash or occurrence of the type name, "_" turned into ".".
std::wstring FolderVersionText(const std::wstring& p_strFolder, const std::wstring& p_strType);

// The full path of the firmware folder for the type and number; "" when the store has none
// or the type is no type name.
std::wstring FindFirmwareFolder(const std::wstring& p_strType, unsigned p_nNumber);

} // namespace elau
