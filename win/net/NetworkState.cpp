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
    DWORD l_nContext = 0;
    DWORD l_dw = NetworkStore::Write([&](NetworkStore& p_store) {
        auto l_stmt = p_store.Prepare("INSERT INTO addresses(address, mask, adapter, added) "
                                      "VALUES(?, ?, ?, ?) RETURNING context");
        l_stmt.Bind(1, FormatIpv4(l_address))
            .Bind(2, p_address.strMask)
            .Bind(3, static_cast<std::int64_t>(p_address.nAdapterIndex))
            .Bind(4, static_cast<std::int64_t>(p_address.bAdded ? 1 : 0));
        if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_GEN_FAILURE;
        l_nContext = static_cast<DWORD>(l_stmt.Int(0));
        return l_stmt.Run();
    });
    if (!l_dw) p_address.nContext = l_nContext;
    return l_dw;
}

DWORD RemoveLiveAddress(DWORD p_nContext) {
    return NetworkStore::Write([&](NetworkStore& p_store) {
        auto l_stmt = p_store.Prepare("DELETE FROM addresses WHERE context = ? RETURNING context");
        l_stmt.Bind(1, static_cast<std::int64_t>(p_nContext));
        if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_INVALID_PARAMETER;
        return l_stmt.Run();
    });
}

std::vector<ShareConnection> ShareConnections() {
    std::vector<ShareConnection> l_out;
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (l_pStore) l_pStore->Connections(l_out);
    return l_out;
}

DWORD ResetForBoot() {
    return NetworkStore::Write([](NetworkStore& p_store) {
        if (DWORD l_dw = p_store.Prepare("DELETE FROM connections").Run()) return l_dw;
        return p_store.Prepare("DELETE FROM addresses WHERE added = 1").Run();
    });
}

} // namespace win::net
