#pragma once
// Inside the network facility: network.db in the machine root, one SQLite connection per
// process and machine attach. WAL lets the processes of the machine read while one writes; a
// busy timeout makes a second writer wait.
//
//   connections(id, remote, fold, server, share, user, uses, tree)
//   addresses(context, address, mask, adapter, added, answers)
//   adapters(idx, dhcp, gateways)   each adapter's DHCP flag and gateways at the last boot
//   booted(at)                      one row once the machine's first boot took its addresses
//   leases(mac, address)            the addresses the DHCP server gave devices at the last boot
//
// `fold` is the remote name in Windows' upper case, `server` and `share` too. Ids and contexts
// are never reused (AUTOINCREMENT); a share's tree is the id of the connection that opened it.
//
// The path mapper asks for the connections at every UNC path, so they are kept in memory and
// read again only when another process committed (PRAGMA data_version) or this one did.

#include "win/core/Types.h"
#include "win/net/NetworkState.h"
#include "win/registry/Statement.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace win::net {

class NetworkStore {
public:
    // The store of the attached machine, opened at first use and again after an attach. Null,
    // with the Win32 code in p_dwError, when there is no machine or the file cannot be opened.
    static std::shared_ptr<NetworkStore> ForMachine(DWORD& p_dwError);

    ~NetworkStore();
    NetworkStore(const NetworkStore&) = delete;
    NetworkStore& operator=(const NetworkStore&) = delete;

    // Held around every use of the connection.
    std::recursive_mutex& Mutex() { return m_mutex; }
    registry::Statement Prepare(const char* p_pszSql);

    // A write transaction, taken at once (BEGIN IMMEDIATE); Commit marks the cache stale.
    DWORD Begin();
    DWORD Commit();
    void Rollback();

    // Runs p_write on the attached machine's store in one write transaction, committed when it
    // returns 0 and rolled back otherwise; its code, or the store's.
    static DWORD Write(const std::function<DWORD(NetworkStore&)>& p_write);

    // The connections, from memory while no process has committed since they were read.
    DWORD Connections(std::vector<ShareConnection>& p_out);

private:
    NetworkStore() = default;
    DWORD Init(const std::string& p_strPath);
    DWORD Exec(const char* p_pszSql);
    DWORD Reload();

    std::recursive_mutex m_mutex;
    sqlite3* m_pDb = nullptr;
    std::weak_ptr<const void> m_wpMachine;
    registry::StatementCache m_statements;
    std::vector<ShareConnection> m_connections;
    bool m_bCacheValid = false;
    long long m_nDataVersion = -1;
};

// Inside a write transaction: the registry's addresses of every adapter, as a boot takes them,
// in place of the earlier ones; the addresses added since stay (a boot drops them first).
DWORD TakeBootAddresses(NetworkStore& p_store);

// A write transaction that rolls back unless committed.
class NetworkTransaction {
public:
    explicit NetworkTransaction(NetworkStore& p_store) : m_store(p_store) {
        m_dwError = p_store.Begin();
    }
    ~NetworkTransaction() {
        if (!m_dwError && !m_bDone) m_store.Rollback();
    }
    NetworkTransaction(const NetworkTransaction&) = delete;
    NetworkTransaction& operator=(const NetworkTransaction&) = delete;
    DWORD Error() const { return m_dwError; }
    DWORD Commit() {
        m_bDone = true;
        return m_store.Commit();
    }

private:
    NetworkStore& m_store;
    DWORD m_dwError = 0;
    bool m_bDone = false;
};

} // namespace win::net
