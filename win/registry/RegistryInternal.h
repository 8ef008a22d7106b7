#pragma once
// Inside the registry: shared by the files that implement the calls.

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/registry/KeyHandle.h"
#include "win/registry/KeyTree.h"

#include <mutex>
#include <string>

namespace win::registry {

// The registry calls return their code and leave it as the last error too.
inline LSTATUS Answer(DWORD p_dwError) {
    SetLastError(p_dwError);
    return static_cast<LSTATUS>(p_dwError);
}

// Copies a name into a caller's buffer of *p_pcch characters (with room for the NUL).
// ERROR_MORE_DATA when it does not fit; otherwise *p_pcch is the length without the NUL.
inline DWORD CopyName(const std::wstring& p_strName, wchar_t* p_pszOut, DWORD* p_pcch) {
    if (!p_pszOut || !p_pcch) return ERROR_INVALID_PARAMETER;
    if (p_strName.size() >= *p_pcch) return ERROR_MORE_DATA;
    p_strName.copy(p_pszOut, p_strName.size());
    p_pszOut[p_strName.size()] = 0;
    *p_pcch = static_cast<DWORD>(p_strName.size());
    return ERROR_SUCCESS;
}

inline bool IsRootKey(KeyId p_nId) {
    return p_nId == kLocalMachineId || p_nId == kUsersId;
}

} // namespace win::registry
