#pragma once
// The registry calls, with Windows' arguments, results and error codes. The store is
// registry.db in the machine root (see RegistryStore.h); every process of the machine sees the
// same keys. Names are found without regard to case and keep the case they were made with;
// subkeys enumerate in case-blind order, values in the order they were made.
// HKEY_CLASSES_ROOT is Windows' merged view of HKEY_CURRENT_USER\Software\Classes over
// HKLM\SOFTWARE\Classes (ClassesView.h): reads see the user's key first, listings show both.
// A fresh machine has the keys every Windows has (RegistryStore::MakeFreshKeys).
//
// String data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is counted in bytes of the program's
// wchar_t, so `(len + 1) * sizeof(wchar_t)` is a string with its terminator, as a program
// written for Windows counts it.

#include "win/core/Types.h"
#include "win/registry/RegTypes.h"

namespace win {

// Only the local computer: a null or empty name, or this computer's name (with or without
// leading "\\"). HKEY_CLASSES_ROOT and HKEY_CURRENT_USER cannot be connected with a computer
// name (ERROR_INVALID_HANDLE); another computer is not reachable (ERROR_BAD_NETPATH).
LSTATUS RegConnectRegistry(const wchar_t* p_pszMachineName, HKEY p_hKey, PHKEY p_phkResult);

LSTATUS RegOpenKeyEx(HKEY p_hKey, const wchar_t* p_pszSubKey, DWORD p_dwOptions,
                     REGSAM p_samDesired, PHKEY p_phkResult);
// The descriptor of p_pSecurity, when given, becomes the new key's; an existing key keeps its own.
LSTATUS RegCreateKeyEx(HKEY p_hKey, const wchar_t* p_pszSubKey, DWORD p_dwReserved,
                       const wchar_t* p_pszClass, DWORD p_dwOptions, REGSAM p_samDesired,
                       SECURITY_ATTRIBUTES* p_pSecurity, PHKEY p_phkResult,
                       DWORD* p_pdwDisposition);
LSTATUS RegCloseKey(HKEY p_hKey);

// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some), with its values.
LSTATUS RegDeleteKey(HKEY p_hKey, const wchar_t* p_pszSubKey);
// Deletes the subkey with everything below it; a null subkey empties the key itself.
LSTATUS RegDeleteTree(HKEY p_hKey, const wchar_t* p_pszSubKey);
LSTATUS RegDeleteValue(HKEY p_hKey, const wchar_t* p_pszValueName);

LSTATUS RegEnumKeyEx(HKEY p_hKey, DWORD p_dwIndex, wchar_t* p_pszName, DWORD* p_pcchName,
                     DWORD* p_pdwReserved, wchar_t* p_pszClass, DWORD* p_pcchClass,
                     FILETIME* p_pftLastWriteTime);
LSTATUS RegEnumValue(HKEY p_hKey, DWORD p_dwIndex, wchar_t* p_pszValueName, DWORD* p_pcchValueName,
                     DWORD* p_pdwReserved, DWORD* p_pdwType, BYTE* p_pData, DWORD* p_pcbData);
LSTATUS RegQueryInfoKey(HKEY p_hKey, wchar_t* p_pszClass, DWORD* p_pcchClass, DWORD* p_pdwReserved,
                        DWORD* p_pcSubKeys, DWORD* p_pcbMaxSubKeyLen, DWORD* p_pcbMaxClassLen,
                        DWORD* p_pcValues, DWORD* p_pcbMaxValueNameLen, DWORD* p_pcbMaxValueLen,
                        DWORD* p_pcbSecurityDescriptor, FILETIME* p_pftLastWriteTime);
// A null data pointer asks for the size; a short buffer gives ERROR_MORE_DATA and the size.
LSTATUS RegQueryValueEx(HKEY p_hKey, const wchar_t* p_pszValueName, DWORD* p_pdwReserved,
                        DWORD* p_pdwType, BYTE* p_pData, DWORD* p_pcbData);
LSTATUS RegSetValueEx(HKEY p_hKey, const wchar_t* p_pszValueName, DWORD p_dwReserved,
                      DWORD p_dwType, const BYTE* p_pData, DWORD p_cbData);
// Every change is on disk when its call returns; a flush has nothing left to do.
LSTATUS RegFlushKey(HKEY p_hKey);

// The key's self-relative security descriptor, limited to the parts asked for. A key that
// was never given one answers an empty descriptor (no owner, group or lists).
LSTATUS RegGetKeySecurity(HKEY p_hKey, SECURITY_INFORMATION p_siRequested,
                          PSECURITY_DESCRIPTOR p_pDescriptor, DWORD* p_pcbDescriptor);
// Stores the parts named by p_si from a self-relative descriptor, keeping the others.
LSTATUS RegSetKeySecurity(HKEY p_hKey, SECURITY_INFORMATION p_si,
                          PSECURITY_DESCRIPTOR p_pDescriptor);

// Hive files. Saving needs SeBackupPrivilege enabled, restoring, loading, unloading and
// replacing need SeRestorePrivilege (ERROR_PRIVILEGE_NOT_HELD). A damaged file fails with
// ERROR_REGISTRY_CORRUPT and changes nothing.
LSTATUS RegSaveKey(HKEY p_hKey, const wchar_t* p_pszFile, SECURITY_ATTRIBUTES* p_pSecurity);
// Replaces the key's values and whole subtree by the file's, in one transaction.
LSTATUS RegRestoreKey(HKEY p_hKey, const wchar_t* p_pszFile, DWORD p_dwFlags);
// Mounts a hive file as a new key directly below HKEY_LOCAL_MACHINE or HKEY_USERS.
LSTATUS RegLoadKey(HKEY p_hKey, const wchar_t* p_pszSubKey, const wchar_t* p_pszFile);
// Writes a mounted hive back to its file and removes it from the registry.
LSTATUS RegUnLoadKey(HKEY p_hKey, const wchar_t* p_pszSubKey);
// For a mounted hive: its file is renamed to p_pszOldFile and p_pszNewFile takes its place;
// the registry keeps the loaded contents, and the unload no longer writes them back.
LSTATUS RegReplaceKey(HKEY p_hKey, const wchar_t* p_pszSubKey, const wchar_t* p_pszNewFile,
                      const wchar_t* p_pszOldFile);

namespace registry {
// What a boot does to the registry: every loaded hive is written back to its file and
// unloaded, and the volatile keys (REG_OPTION_VOLATILE) are gone. Needs no privilege (the
// system does it). Returns a Win32 code; the first hive that could not be written back.
DWORD ResetForBoot();
} // namespace registry

// Change notification is not kept by this registry: ERROR_CALL_NOT_IMPLEMENTED.
LSTATUS RegNotifyChangeKeyValue(HKEY p_hKey, BOOL p_bWatchSubtree, DWORD p_dwNotifyFilter,
                                HANDLE p_hEvent, BOOL p_bAsynchronous);

} // namespace win
