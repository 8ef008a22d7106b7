#pragma once
// Inside the security facility: what the network-management calls share.

#include "win/core/Types.h"
#include "win/security/SecurityStore.h"

#include <memory>
#include <mutex>

namespace win::security {

// The store, when the server is this computer (null, empty, "NAME" or "\\NAME").
std::shared_ptr<SecurityStore> StoreFor(const wchar_t* p_pszServer, DWORD& p_dwError);
// The same for a change: the caller's token must be an administrator's (ERROR_ACCESS_DENIED).
std::shared_ptr<SecurityStore> StoreForChange(const wchar_t* p_pszServer, DWORD& p_dwError);

// Runs p_read(store) under the store's lock; the code of the server check or of p_read.
template <typename Read> DWORD ReadStore(const wchar_t* p_pszServer, Read p_read) {
    DWORD l_dwError = 0;
    auto l_pStore = StoreFor(p_pszServer, l_dwError);
    if (!l_pStore) return l_dwError;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    return p_read(*l_pStore);
}

// Runs p_change(store) as one transaction of an administrator, committed only when it answers
// 0: a refused change leaves nothing half done.
template <typename Change> DWORD ChangeStore(const wchar_t* p_pszServer, Change p_change) {
    DWORD l_dwError = 0;
    auto l_pStore = StoreForChange(p_pszServer, l_dwError);
    if (!l_pStore) return l_dwError;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    sqlite::Transaction l_tx(l_pStore->Db());
    if (l_tx.Error()) return l_tx.Error();
    if (DWORD l_dw = p_change(*l_pStore)) return l_dw;
    return l_tx.Commit();
}

} // namespace win::security
