#pragma once
// Inside the registry: what an HKEY stands for. Opened keys live in the process's handle
// table; the predefined keys are fixed values that name a place in the store.

#include "win/core/Handles.h"
#include "win/registry/ClassesView.h"
#include "win/registry/RegTypes.h"
#include "win/registry/RegistryStore.h"

#include <memory>
#include <string>
#include <vector>

namespace win::registry {

class KeyObject : public HandleObject {
public:
    std::shared_ptr<RegistryStore> m_pStore;
    KeyId m_nId = 0;
    REGSAM m_access = 0;
    bool m_bClasses = false; // a key of HKEY_CLASSES_ROOT's view: m_nId is m_classes.Shown()
    ClassesPlace m_classes;
};

struct ResolvedKey {
    std::shared_ptr<RegistryStore> pStore;
    KeyId nId = 0; // the key whose values, class and descriptor the handle reads and writes
    REGSAM access = 0;
    bool bPerformanceData = false; // a machine without performance counters: nothing in it
    bool bClasses = false;
    ClassesPlace classes;
};

// The key behind a handle. ERROR_INVALID_HANDLE for a handle that is no key,
// ERROR_KEY_DELETED for one of an earlier machine (its key is gone for this one). Whether the
// key itself still exists is checked by each call, under the store's lock.
DWORD Resolve(HKEY p_hKey, ResolvedKey& p_out);
HKEY NewKeyHandle(const std::shared_ptr<RegistryStore>& p_pStore, KeyId p_nId, REGSAM p_access);
HKEY NewClassesHandle(const std::shared_ptr<RegistryStore>& p_pStore, const ClassesPlace& p_place,
                      REGSAM p_access);
bool IsPredefined(HKEY p_hKey);

// The rights a handle gets for the access asked: generic rights mapped, MAXIMUM_ALLOWED all.
REGSAM EffectiveAccess(REGSAM p_access);

// A subkey path in its elements; a null or empty path has none. A path that starts with "\"
// is ERROR_BAD_PATHNAME; a trailing "\" is ignored; an element longer than 255 characters is
// ERROR_INVALID_PARAMETER.
DWORD SplitSubKey(const wchar_t* p_pszSubKey, std::vector<std::wstring>& p_elements);

// The current user's key below HKEY_USERS: the SID of the account the process runs as.
std::wstring CurrentUserKeyName();

} // namespace win::registry
