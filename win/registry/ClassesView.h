#pragma once
// Inside the registry: HKEY_CLASSES_ROOT, Windows' merged view of the user's classes
// (HKEY_USERS\<user>\Software\Classes) over the machine's (HKLM\SOFTWARE\Classes). A key of the
// view stands for the key of that path in either half: its values are the user's key's where
// the user has one, its subkeys are both halves' (the user's where both have one). A new key
// goes below its nearest existing parent, into the machine's half where both have that parent;
// values go to the key the view shows. The view's root itself reads and writes the machine's.
// Callers hold the store's lock.

#include "win/registry/RegistryStore.h"

#include <string>
#include <vector>

namespace win::registry {

struct ClassesPlace {
    KeyId nUser = 0;    // 0: the user's half has no such key
    KeyId nMachine = 0; // 0: the machine's half has none
    bool bRoot = false; // HKEY_CLASSES_ROOT itself

    // The key whose values, class and descriptor the view shows.
    KeyId Shown() const { return nUser && !bRoot ? nUser : nMachine; }
};

// The view's root; both halves are made on first use, as a fresh Windows has them.
DWORD ClassesRoot(RegistryStore& p_store, ClassesPlace& p_out);
// The key below p_base in either half. ERROR_FILE_NOT_FOUND when neither has it,
// ERROR_KEY_DELETED when both of p_base's keys are gone.
DWORD WalkClasses(RegistryStore& p_store, const ClassesPlace& p_base,
                  const std::vector<std::wstring>& p_elements, ClassesPlace& p_out);
// Inside a write transaction: opens the key, or makes it (and the missing keys above it) in the
// half that holds its nearest existing parent.
DWORD CreateClasses(RegistryStore& p_store, const ClassesPlace& p_base,
                    const std::vector<std::wstring>& p_elements, const std::wstring& p_strClass,
                    bool p_bVolatile, ClassesPlace& p_out, bool* p_pbCreated);

struct ClassesSubkey {
    std::wstring strName;
    std::wstring strClass;
    std::int64_t nWritten = 0;
};
// The n-th subkey of the view in case-blind order; ERROR_NO_MORE_ITEMS past the end.
DWORD EnumClassesSubkey(RegistryStore& p_store, const ClassesPlace& p_place, DWORD p_nIndex,
                        ClassesSubkey& p_out);
// The number of the view's subkeys and their longest name and class.
DWORD ClassesSubkeyCounts(RegistryStore& p_store, const ClassesPlace& p_place, DWORD& p_nCount,
                          DWORD& p_nMaxName, DWORD& p_nMaxClass);

} // namespace win::registry
