#pragma once
// Inside the registry: the key and value rows, for callers that hold the store's lock.

#include "win/core/Types.h"
#include "win/registry/RegistryStore.h"

#include <string>
#include <vector>

namespace win::registry {

// The name as lookups compare it: Windows' upper case, in UTF-8.
std::string Fold(const std::wstring& p_strName);

// ERROR_SUCCESS, or ERROR_KEY_DELETED when the key is gone.
DWORD CheckKey(RegistryStore& p_store, KeyId p_nId);
DWORD FindChild(RegistryStore& p_store, KeyId p_nParent, const std::wstring& p_strName,
                KeyId& p_nChild);
// Walks the elements down from a key: ERROR_KEY_DELETED for a deleted start,
// ERROR_FILE_NOT_FOUND for a missing element.
DWORD WalkPath(RegistryStore& p_store, KeyId p_nBase, const std::vector<std::wstring>& p_elements,
               KeyId& p_nKey);
// Inside a write transaction: opens or makes each element; the class is given to the last
// one when it is made. p_pbCreated tells whether the last one was made. Keys made volatile go
// at the next boot; below a volatile key only volatile ones can be made.
DWORD CreatePath(RegistryStore& p_store, KeyId p_nBase, const std::vector<std::wstring>& p_elements,
                 const std::wstring& p_strClass, KeyId& p_nKey, bool* p_pbCreated,
                 bool p_bVolatile = false);
DWORD InsertKey(RegistryStore& p_store, KeyId p_nParent, const std::wstring& p_strName,
                const std::wstring& p_strClass, std::int64_t p_nWritten, KeyId& p_nKey);
// Sets the key's last write time to now.
DWORD TouchKey(RegistryStore& p_store, KeyId p_nId);
// Removes the key, its values and everything below it.
DWORD DeleteKeyRow(RegistryStore& p_store, KeyId p_nId);
DWORD CountSubkeys(RegistryStore& p_store, KeyId p_nId, DWORD& p_nCount);

// Writes a value, keeping its place in the order when it exists.
DWORD PutValue(RegistryStore& p_store, KeyId p_nKey, const std::wstring& p_strName, DWORD p_dwType,
               const void* p_pData, size_t p_nSize);

} // namespace win::registry
