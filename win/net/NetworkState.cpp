#include "win/net/NetworkState.h"

#include "win/core/Errors.h"
#include "win/net/AddressMap.h"
#include "win/net/NetworkStore.h"

namespace win::net {

std::vector<LiveAddress> LiveAddresses() {
    std::vector<LiveAddress> l_out;
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (!l_pStore) return l_out;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    auto l_stmt = l_pStore->Prepare(
        "SELECT context, address, mask, adapter, added FROM addresses ORDER BY context");
    while (l_stmt.Step()) {
        LiveAddress l_a;
        l_a.nContext = static_cast<DWORD>(l_stmt.Int(0));
        l_a.strAddress = l_stmt.Text(1);
        l_a.strMask = l_stmt.Text(2);
        l_a.nAdapterIndex = static_cast<DWORD>(l_stmt.Int(3));
        l_a.bAdded = l_stmt.Int(4) != 0;
        l_out.push_back(l_a);
    }
    return l_out;
}

DWORD AddLiveAddress(LiveAddress& p_address) {
    Ipv4 l_address = 0;
    if (!ParseIpv4(p_address.strAddress, l_address)) return ERROR_INVALID_PARAMETER;
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (!l_pStore) return l_dwError;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    NetworkTransaction l_tx(*l_pStore);
    if (l_tx.Error()) return l_tx.Error();
    DWORD l_dw = l_pStore
                     ->Prepare("INSERT INTO addresses(address, mask, adapter, added) "
                               "VALUES(?, ?, ?, ?)")
                     .Bind(1, FormatIpv4(l_address))
                     .Bind(2, p_address.strMask)
                     .Bind(3, static_cast<std::int64_t>(p_address.nAdapterIndex))
                     .Bind(4, static_cast<std::int64_t>(p_address.bAdded ? 1 : 0))
                     .Run();
    if (l_dw) return l_dw;
    auto l_stmt = l_pStore->Prepare("SELECT last_insert_rowid()");
    if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_GEN_FAILURE;
    DWORD l_nContext = static_cast<DWORD>(l_stmt.Int(0));
    l_stmt.Run();
    if ((l_dw = l_tx.Commit())) return l_dw;
    p_address.nContext = l_nContext;
    return ERROR_SUCCESS;
}

DWORD RemoveLiveAddress(DWORD p_nContext) {
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (!l_pStore) return l_dwError;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    NetworkTransaction l_tx(*l_pStore);
    if (l_tx.Error()) return l_tx.Error();
    auto l_stmt = l_pStore->Prepare("DELETE FROM addresses WHERE context = ? RETURNING context");
    l_stmt.Bind(1, static_cast<std::int64_t>(p_nContext));
    const bool l_bFound = l_stmt.Step();
    if (DWORD l_dw = l_stmt.Run()) return l_dw;
    if (!l_bFound) return ERROR_INVALID_PARAMETER;
    return l_tx.Commit();
}

std::vector<ShareConnection> ShareConnections() {
    std::vector<ShareConnection> l_out;
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (l_pStore) l_pStore->Connections(l_out);
    return l_out;
}

DWORD ResetForBoot() {
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (!l_pStore) return l_dwError;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    NetworkTransaction l_tx(*l_pStore);
    if (l_tx.Error()) return l_tx.Error();
    if (DWORD l_dw = l_pStore->Prepare("DELETE FROM connections").Run()) return l_dw;
    if (DWORD l_dw = l_pStore->Prepare("DELETE FROM addresses WHERE added = 1").Run()) return l_dw;
    return l_tx.Commit();
}

} // namespace win::net
