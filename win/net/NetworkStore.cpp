/*
 * Keeps a machine's network tables in a SQLite file and hands out the store of the attached
 * machine. ForMachine opens it through Init, which sets up the schema and, at first use, takes the
 * boot addresses in the same transaction. Changes go through Write, which runs the caller's
 * function between BEGIN IMMEDIATE and COMMIT. Connections answers from a vector that Reload fills
 * and that Commit and Rollback mark stale.
 */
#include "win/net/NetworkStore.h"

#include "win/core/Errors.h"
#include "win/machine/MachineState.h"

#include <sqlite3.h>

namespace win::net {

namespace {

constexpr int kBusyTimeoutMs = 30000;

const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS connections(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  remote TEXT NOT NULL,
  fold TEXT NOT NULL UNIQUE,
  server TEXT NOT NULL,
  share TEXT NOT NULL,
  user TEXT NOT NULL,
  uses INTEGER NOT NULL,
  tree INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS addresses(
  context INTEGER PRIMARY KEY AUTOINCREMENT,
  address TEXT NOT NULL UNIQUE,
  mask TEXT NOT NULL,
  adapter INTEGER NOT NULL,
  added INTEGER NOT NULL,
  answers INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS adapters(
  idx INTEGER PRIMARY KEY,
  dhcp INTEGER NOT NULL,
  gateways TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS booted(at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS leases(
  mac TEXT PRIMARY KEY,
  address TEXT NOT NULL);
)";

struct Current {
    std::mutex m_mutex;
    std::shared_ptr<NetworkStore> m_pStore;
};

Current& TheCurrent() {
    static Current* s_pCurrent = new Current; // outlives the static destructors that disconnect
    return *s_pCurrent;
}

// Compares control blocks, not addresses. The weak pointer keeps its control block alive, so a new
// machine state at a freed one's address still counts as another owner.
template <typename T>
bool SameOwner(const std::weak_ptr<const void>& p_wp, const std::shared_ptr<T>& p_p) {
    return !p_wp.owner_before(p_p) && !p_p.owner_before(p_wp);
}

} // namespace

std::shared_ptr<NetworkStore> NetworkStore::ForMachine(DWORD& p_dwError) {
    p_dwError = ERROR_SUCCESS;
    auto l_pState = machine::State();
    if (!l_pState) {
        p_dwError = ERROR_NOT_READY;
        return nullptr;
    }
    Current& l_current = TheCurrent();
    std::lock_guard<std::mutex> l_lock(l_current.m_mutex);
    if (l_current.m_pStore && SameOwner(l_current.m_pStore->m_wpMachine, l_pState))
        return l_current.m_pStore;
    std::shared_ptr<NetworkStore> l_pNew(new NetworkStore);
    // The store is published only after Init succeeds. On failure it is destroyed, which closes
    // the database, and the next call tries again.
    p_dwError = l_pNew->Init(l_pState->strRoot + "/network.db");
    if (p_dwError) return nullptr;
    l_pNew->m_wpMachine = l_pState;
    l_current.m_pStore = l_pNew;
    return l_pNew;
}

NetworkStore::~NetworkStore() {
    m_statements.Clear(); // the statements go before their connection
    if (m_pDb) sqlite3_close(m_pDb);
}

DWORD NetworkStore::Exec(const char* p_pszSql) {
    return registry::ExecRetrying(m_pDb, p_pszSql, kBusyTimeoutMs);
}

DWORD NetworkStore::Write(const std::function<DWORD(NetworkStore&)>& p_write) {
    DWORD l_dwError = 0;
    auto l_pStore = ForMachine(l_dwError);
    if (!l_pStore) return l_dwError;
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    // Declared after the lock, so it is destroyed first and a rollback still runs with the mutex
    // held. The mutex is recursive, so p_write may call Connections.
    NetworkTransaction l_tx(*l_pStore);
    if (l_tx.Error()) return l_tx.Error();
    if (DWORD l_dw = p_write(*l_pStore)) return l_dw;
    return l_tx.Commit();
}

DWORD NetworkStore::Init(const std::string& p_strPath) {
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so m_mutex has to
    // serialise its use. SQLite can return a handle even when the open fails; the destructor
    // closes it.
    int l_nRc =
        sqlite3_open_v2(p_strPath.c_str(), &m_pDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (l_nRc != SQLITE_OK) return registry::Win32FromSqlite(l_nRc);
    sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);
    if (DWORD l_dw = Exec("PRAGMA journal_mode=WAL")) return l_dw;
    if (DWORD l_dw = Exec("PRAGMA synchronous=FULL")) return l_dw;
    // Takes the write lock before looking at the tables: of two processes opening a new file, the
    // second waits here and then sees what the first committed.
    if (DWORD l_dw = Begin()) return l_dw;
    if (DWORD l_dw = Exec(kSchema)) {
        Rollback();
        return l_dw;
    }
    // Stores made before added addresses settled get the column.
    if (DWORD l_dw = registry::AddMissingColumn(m_pDb, "addresses", "answers",
                                                "INTEGER NOT NULL DEFAULT 0", kBusyTimeoutMs)) {
        Rollback();
        return l_dw;
    }
    // A machine's first use of its network is its first boot.
    bool l_bBooted = false;
    {
        auto l_stmt = Prepare("SELECT count(*) FROM booted");
        l_bBooted = l_stmt.Step() && l_stmt.Int(0) > 0;
        if (DWORD l_dw = l_stmt.Run()) {
            Rollback();
            return l_dw;
        }
    }
    if (!l_bBooted)
        if (DWORD l_dw = TakeBootAddresses(*this)) {
            Rollback();
            return l_dw;
        }
    return Commit();
}

registry::Statement NetworkStore::Prepare(const char* p_pszSql) {
    return m_statements.Prepare(m_pDb, p_pszSql);
}

DWORD NetworkStore::Begin() {
    return Exec("BEGIN IMMEDIATE");
}

DWORD NetworkStore::Commit() {
    // data_version does not change for commits made on this same connection, so the cache is
    // dropped by hand.
    m_bCacheValid = false;
    DWORD l_dw = Exec("COMMIT");
    if (l_dw) Rollback();
    return l_dw;
}

void NetworkStore::Rollback() {
    m_bCacheValid = false;
    // Some SQLite errors end the transaction by themselves; autocommit is then on again and
    // another ROLLBACK would fail.
    if (!sqlite3_get_autocommit(m_pDb)) Exec("ROLLBACK");
}

DWORD NetworkStore::Reload() {
    m_connections.clear();
    auto l_stmt = Prepare("SELECT remote, server, share, user, uses, tree FROM connections "
                          "ORDER BY id");
    while (l_stmt.Step()) {
        ShareConnection l_c;
        l_c.strRemote = l_stmt.Text(0);
        l_c.strServer = l_stmt.Text(1);
        l_c.strShare = l_stmt.Text(2);
        l_c.strUser = l_stmt.Text(3);
        l_c.nUses = static_cast<DWORD>(l_stmt.Int(4));
        l_c.nTree = l_stmt.Int(5);
        m_connections.push_back(l_c);
    }
    return l_stmt.Error();
}

DWORD NetworkStore::Connections(std::vector<ShareConnection>& p_out) {
    std::lock_guard<std::recursive_mutex> l_lock(m_mutex);
    long long l_nVersion = -1;
    {
        // The version is read before the rows. If another process commits in between, version 7
        // may be kept with the rows of 8, and the next call merely reloads. The other order could
        // keep old rows under the new number.
        auto l_stmt = Prepare("PRAGMA data_version");
        if (l_stmt.Step()) l_nVersion = l_stmt.Int(0);
        if (DWORD l_dw = l_stmt.Error()) return l_dw;
    }
    // Inside a transaction of this process the rows may differ from what is committed.
    if (!m_bCacheValid || l_nVersion != m_nDataVersion || !sqlite3_get_autocommit(m_pDb)) {
        if (DWORD l_dw = Reload()) {
            m_bCacheValid = false;
            return l_dw;
        }
        m_nDataVersion = l_nVersion;
        m_bCacheValid = sqlite3_get_autocommit(m_pDb) != 0;
    }
    p_out = m_connections;
    return ERROR_SUCCESS;
}

} // namespace win::net
