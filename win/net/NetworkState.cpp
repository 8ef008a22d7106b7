/*
 * Reads and changes the machine's live addresses, adapter states and share connections in the
 * network store. Between boots, AddLiveAddress and RemoveLiveAddress change single address rows;
 * at a boot, ResetForBoot clears what the session left and TakeBootAddresses refills the tables
 * from the adapters' settings. Changes return a Win32 code, while the list readers return an empty
 * list when the store cannot be opened.
 */
#include "win/net/NetworkState.h"

#include "win/core/Errors.h"
#include "win/net/Adapters.h"
#include "win/net/AddressMap.h"
#include "win/net/NetworkStore.h"
#include "win/time/Clock.h"

#include <sstream>

namespace win::net {

std::vector<LiveAddress> LiveAddresses() {
    std::vector<LiveAddress> l_out;
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (!l_pStore) return l_out;
    // Held until the last row is read. Being declared before the statement, the lock is released
    // only after the statement is destroyed.
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    auto l_stmt = l_pStore->Prepare(
        "SELECT context, address, mask, adapter, added, answers FROM addresses ORDER BY context");
    while (l_stmt.Step()) {
        LiveAddress l_a;
        l_a.nContext = static_cast<DWORD>(l_stmt.Int(0));
        l_a.strAddress = l_stmt.Text(1);
        l_a.strMask = l_stmt.Text(2);
        l_a.nAdapterIndex = static_cast<DWORD>(l_stmt.Int(3));
        l_a.bAdded = l_stmt.Int(4) != 0;
        l_a.nAnswersFromMs = static_cast<ULONGLONG>(l_stmt.Int(5));
        l_out.push_back(l_a);
    }
    return l_out;
}

// Times for nAnswersFromMs must come from this clock to be comparable with it. Fractions are cut:
// 1999.7 ms gives 1999.
ULONGLONG AddressClockMs() {
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      CurrentClock()->Now().time_since_epoch())
                                      .count());
}

// There is no lookup for a duplicate; the insert itself has to fail on one. The address is stored
// as FormatIpv4 writes it, so equal addresses have equal text, while the mask is stored as given.
DWORD AddLiveAddress(LiveAddress& p_address) {
    Ipv4 l_address = 0;
    if (!ParseIpv4(p_address.strAddress, l_address)) return ERROR_INVALID_PARAMETER;
    DWORD l_nContext = 0;
    DWORD l_dw = NetworkStore::Write([&](NetworkStore& p_store) {
        auto l_stmt = p_store.Prepare("INSERT INTO addresses(address, mask, adapter, added, "
                                      "answers) VALUES(?, ?, ?, ?, ?) RETURNING context");
        l_stmt.Bind(1, FormatIpv4(l_address))
            .Bind(2, p_address.strMask)
            .Bind(3, static_cast<std::int64_t>(p_address.nAdapterIndex))
            .Bind(4, static_cast<std::int64_t>(p_address.bAdded ? 1 : 0))
            .Bind(5, static_cast<std::int64_t>(p_address.nAnswersFromMs));
        // RETURNING makes the insert yield a row with the new context, so no row means the insert
        // failed.
        if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_GEN_FAILURE;
        l_nContext = static_cast<DWORD>(l_stmt.Int(0));
        return l_stmt.Run();
    });
    // On failure the caller's context stays as it was.
    if (!l_dw) p_address.nContext = l_nContext;
    return l_dw;
}

// Takes boot addresses as well as added ones. Deleting nothing is no SQL error, so the missing
// RETURNING row is what reveals an unknown context.
DWORD RemoveLiveAddress(DWORD p_nContext) {
    return NetworkStore::Write([&](NetworkStore& p_store) {
        auto l_stmt = p_store.Prepare("DELETE FROM addresses WHERE context = ? RETURNING context");
        l_stmt.Bind(1, static_cast<std::int64_t>(p_nContext));
        if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_INVALID_PARAMETER;
        return l_stmt.Run();
    });
}

std::vector<AdapterState> AdapterStates() {
    std::vector<AdapterState> l_out;
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    if (!l_pStore) return l_out;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    auto l_stmt = l_pStore->Prepare("SELECT idx, dhcp, gateways FROM adapters ORDER BY idx");
    while (l_stmt.Step()) {
        AdapterState l_state;
        l_state.nAdapterIndex = static_cast<DWORD>(l_stmt.Int(0));
        l_state.bDhcp = l_stmt.Int(1) != 0;
        std::wistringstream l_in(l_stmt.Text(2));
        for (std::wstring l_str; l_in >> l_str;) l_state.gateways.push_back(l_str);
        l_out.push_back(l_state);
    }
    return l_out;
}

// Works on the caller's store, so that it can be one step of a larger Write. Addresses added while
// running are left alone here; dropping them is up to ResetForBoot.
DWORD TakeBootAddresses(NetworkStore& p_store) {
    if (DWORD l_dw = p_store.Prepare("DELETE FROM addresses WHERE added = 0").Run()) return l_dw;
    if (DWORD l_dw = p_store.Prepare("DELETE FROM adapters").Run()) return l_dw;
    for (const auto& l_adapter : MachineAdapters()) {
        const BootSettings l_boot = ReadBootSettings(l_adapter);
        std::wstring l_strGateways;
        // The space goes before every gateway but the first, the form AdapterStates splits again.
        for (const auto& l_str : l_boot.gateways)
            l_strGateways += (l_strGateways.empty() ? L"" : L" ") + l_str;
        auto l_row =
            p_store.Prepare("INSERT OR REPLACE INTO adapters(idx, dhcp, gateways) VALUES(?, ?, ?)");
        l_row.Bind(1, static_cast<std::int64_t>(l_adapter.nIndex))
            .Bind(2, static_cast<std::int64_t>(l_boot.bDhcp ? 1 : 0))
            .Bind(3, l_strGateways);
        if (DWORD l_dw = l_row.Run()) return l_dw;
        // An address two adapters name (or one added since) stays with the first, as Windows
        // leaves the duplicate unbound.
        for (const auto& l_address : l_boot.addresses) {
            auto l_stmt = p_store.Prepare("INSERT OR IGNORE INTO addresses(address, mask, adapter, "
                                          "added) VALUES(?, ?, ?, 0)");
            l_stmt.Bind(1, l_address.first)
                .Bind(2, l_address.second)
                .Bind(3, static_cast<std::int64_t>(l_adapter.nIndex));
            if (DWORD l_dw = l_stmt.Run()) return l_dw;
        }
    }
    // Comes last, after every step that can fail, so a new row means the tables above were filled.
    // Clearing first keeps it to one row, whose time is SQLite's, in seconds, not the machine
    // clock's.
    if (DWORD l_dw = p_store.Prepare("DELETE FROM booted").Run()) return l_dw;
    return p_store.Prepare("INSERT INTO booted(at) VALUES(strftime('%s', 'now'))").Run();
}

// A failed read is not reported; callers that must tell it from "no connections" need
// NetworkStore::Connections and its code.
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
        if (DWORD l_dw = p_store.Prepare("DELETE FROM addresses WHERE added = 1").Run())
            return l_dw;
        return TakeBootAddresses(p_store);
    });
}

} // namespace win::net
