/*
 * Hands the process its shared connection to the machine's registry database and makes that
 * database usable when it is opened. ForMachine compares the attached machine with the store kept
 * in TheCurrent and reuses it, rebinds it or replaces it through Init. Init sets the connection's
 * modes first, then makes tables, roots and seed keys in one write transaction, so a failure
 * leaves none of them half made. Later SQL goes through Prepare's cached statements or Exec, and
 * callers hold Mutex() meanwhile, because the connection is opened without SQLite's own locking.
 */
#include "win/registry/RegistryStore.h"

#include "win/core/Errors.h"
#include "win/machine/MachineState.h"
#include "win/registry/KeyTree.h"
#include "win/registry/SeedKeys.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <vector>

namespace win::registry {

namespace {

// Another process may hold the write lock for a whole hive restore.
constexpr int kBusyTimeoutMs = 30000;

// UNIQUE(parent, fold) does not bind the roots, since their parent is NULL and SQLite counts NULLs
// as distinct; their fixed ids keep them single. In vals the primary key finds a value by its
// folded name, while seq and its index give the enumeration order.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  class TEXT NOT NULL DEFAULT '',
  written INTEGER NOT NULL,
  security BLOB,
  hive TEXT,
  volatile INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS vals(
  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, fold)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS vals_order ON vals(key, seq);
)";

// Whether the weak pointer was taken from that very object: an attach that ended and a new one
// made at the same address still differ.
template <typename T>
bool SameOwner(const std::weak_ptr<const void>& p_wp, const std::shared_ptr<T>& p_p) {
    // Neither ordered before the other means one shared control block. The weak pointer keeps that
    // block allocated, so a later attach cannot be given the same one.
    return !p_wp.owner_before(p_p) && !p_p.owner_before(p_wp);
}

// Device and inode in one number, to notice a file put in the place of the opened one: device 2
// and inode 5 give (2 << 40) ^ 5 = 2199023255557. 0 means that stat failed.
unsigned long long InodeOf(const std::string& p_strPath) {
    struct stat l_st;
    if (::stat(p_strPath.c_str(), &l_st) != 0) return 0;
    return (static_cast<unsigned long long>(l_st.st_dev) << 40) ^ l_st.st_ino;
}

struct Current {
    std::mutex m_mutex;
    std::shared_ptr<RegistryStore> m_pStore;
};

Current& TheCurrent() {
    static Current* s_pCurrent = new Current; // outlives the key pool's static destructor
    return *s_pCurrent;
}

} // namespace

struct RegistryStore::Cache {
    StatementCache m_statements;
};

std::shared_ptr<RegistryStore> RegistryStore::ForMachine(DWORD& p_dwError) {
    p_dwError = ERROR_SUCCESS;
    auto l_pState = machine::State();
    if (!l_pState) {
        p_dwError = ERROR_NOT_READY;
        return nullptr;
    }
    Current& l_current = TheCurrent();
    // Held through Init too, so two threads cannot both open a store. The mutex is not recursive:
    // code run by Init, the seeding included, must not call ForMachine or IsCurrent, or the thread
    // blocks on itself.
    std::lock_guard<std::mutex> l_lock(l_current.m_mutex);
    auto& l_pStore = l_current.m_pStore;
    if (l_pStore && SameOwner(l_pStore->m_wpMachine, l_pState)) return l_pStore;
    std::string l_strPath = l_pState->strRoot + "/registry.db";
    // The same root attached again keeps its connection, unless the file was replaced.
    if (l_pStore && l_pStore->m_strPath == l_strPath && l_pStore->m_nInode == InodeOf(l_strPath)) {
        l_pStore->m_wpMachine = l_pState;
        return l_pStore;
    }
    std::shared_ptr<RegistryStore> l_pNew(new RegistryStore);
    p_dwError = l_pNew->Init(l_strPath);
    // The kept store gives way only to one that opened completely; after a failure the next call
    // tries again.
    if (p_dwError) return nullptr;
    l_pNew->m_wpMachine = l_pState;
    l_pStore = l_pNew;
    return l_pNew;
}

bool RegistryStore::IsCurrent() const {
    // This can itself open the store of a newly attached machine. With no machine, or when that
    // open fails, the pointer is null and the answer is false.
    DWORD l_dwError = 0;
    return ForMachine(l_dwError).get() == this;
}

RegistryStore::~RegistryStore() {
    m_pCache.reset(); // the statements go before their connection
    if (m_pDb) sqlite3_close(m_pDb);
}

DWORD RegistryStore::Exec(const char* p_pszSql) {
    return ExecRetrying(m_pDb, p_pszSql, kBusyTimeoutMs);
}

DWORD RegistryStore::Init(const std::string& p_strPath) {
    m_strPath = p_strPath;
    m_pCache = std::make_unique<Cache>();
    int l_nRc =
        sqlite3_open_v2(p_strPath.c_str(), &m_pDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open can still leave a handle in m_pDb; the destructor closes it when ForMachine
    // drops the new store.
    if (l_nRc != SQLITE_OK) return Win32FromSqlite(l_nRc);
    sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);
    // WAL is a property of the file and sticks; setting it again is a no-op.
    if (DWORD l_dw = Exec("PRAGMA journal_mode=WAL")) return l_dw;
    // These come before Begin because SQLite ignores foreign_keys inside a transaction. The
    // setting belongs to the connection, not the file, and the ON DELETE CASCADE clauses do
    // nothing without it.
    if (DWORD l_dw = Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON")) return l_dw;
    // A second process opening the same new file waits here and then finds the tables and keys
    // made, so each step below must accept what already exists.
    if (DWORD l_dw = Begin()) return l_dw;
    if (DWORD l_dw = Exec(kSchema)) {
        Rollback();
        return l_dw;
    }
    // Stores made before volatile keys were kept get the column.
    if (DWORD l_dw = AddMissingColumn(m_pDb, "keys", "volatile", "INTEGER NOT NULL DEFAULT 0",
                                      kBusyTimeoutMs)) {
        Rollback();
        return l_dw;
    }
    // The two real roots with fixed ids; the other predefined keys are paths below them.
    const std::string l_strNow = std::to_string(NowFileTime());
    std::string l_strSeed = "INSERT OR IGNORE INTO keys(id, parent, name, fold, written) VALUES"
                            "(1, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', " +
                            l_strNow + "), (2, NULL, 'HKEY_USERS', 'HKEY_USERS', " + l_strNow +
                            ");";
    // OR IGNORE leaves existing roots, and their write times, as they are.
    if (DWORD l_dw = Exec(l_strSeed.c_str())) {
        Rollback();
        return l_dw;
    }
    // Has to follow the roots, because the paths start at their ids.
    if (DWORD l_dw = MakeFreshKeys()) {
        Rollback();
        return l_dw;
    }
    if (DWORD l_dw = SeedComputerName(*this)) {
        Rollback();
        return l_dw;
    }
    if (DWORD l_dw = SeedNetworkAdapters(*this)) {
        Rollback();
        return l_dw;
    }
    if (DWORD l_dw = Commit()) return l_dw;
    m_nInode = InodeOf(p_strPath);
    return ERROR_SUCCESS;
}

DWORD RegistryStore::MakeFreshKeys() {
    // The keys every Windows has from its first start; the user's own come with the user's key.
    static const struct {
        KeyId nRoot;
        std::vector<std::wstring> path;
    } s_keys[] = {
        {kLocalMachineId, {L"HARDWARE"}},
        {kLocalMachineId, {L"SAM"}},
        {kLocalMachineId, {L"SECURITY"}},
        {kLocalMachineId, {L"SOFTWARE", L"Classes"}},
        {kLocalMachineId, {L"SOFTWARE", L"Microsoft", L"Windows", L"CurrentVersion", L"Run"}},
        {kLocalMachineId,
         {L"SOFTWARE", L"Microsoft", L"Windows NT", L"CurrentVersion", L"Winlogon"}},
        {kLocalMachineId, {L"SYSTEM", L"CurrentControlSet", L"Control"}},
        {kLocalMachineId, {L"SYSTEM", L"CurrentControlSet", L"Services"}},
        {kLocalMachineId,
         {L"SYSTEM", L"CurrentControlSet", L"Hardware Profiles", L"Current", L"Software"}},
        {kLocalMachineId,
         {L"SYSTEM", L"CurrentControlSet", L"Hardware Profiles", L"Current", L"System"}},
        {kUsersId, {L".DEFAULT"}},
        {kUsersId, {L"S-1-5-18"}},
        {kUsersId, {L"S-1-5-19"}},
        {kUsersId, {L"S-1-5-20"}},
    };
    for (const auto& l_key : s_keys) {
        KeyId l_nId = 0;
        // An existing key is left untouched. Any other result, errors included, goes on to
        // CreatePath, whose code is the one reported.
        if (WalkPath(*this, l_key.nRoot, l_key.path, l_nId) == ERROR_SUCCESS) continue;
        if (DWORD l_dw = CreatePath(*this, l_key.nRoot, l_key.path, L"", l_nId, nullptr))
            return l_dw;
    }
    return ERROR_SUCCESS;
}

Statement RegistryStore::Prepare(const char* p_pszSql) {
    return m_pCache->m_statements.Prepare(m_pDb, p_pszSql);
}

DWORD RegistryStore::Begin() {
    return Exec("BEGIN IMMEDIATE");
}

DWORD RegistryStore::BeginRead() {
    // DEFERRED takes no lock yet: the view is fixed by the first statement that reads, not by this
    // call.
    return Exec("BEGIN DEFERRED");
}

DWORD RegistryStore::Commit() {
    DWORD l_dw = Exec("COMMIT");
    // A COMMIT that fails can leave the transaction open, and the next BEGIN on this connection
    // would then fail.
    if (l_dw) Rollback();
    return l_dw;
}

void RegistryStore::Rollback() {
    // SQLite ends a transaction by itself on some errors, such as a full disk. Autocommit is on
    // again then, and a ROLLBACK would only be an error.
    if (!sqlite3_get_autocommit(m_pDb)) Exec("ROLLBACK");
}

std::int64_t NowFileTime() {
    FILETIME l_ft;
    GetSystemTimeAsFileTime(&l_ft);
    return static_cast<std::int64_t>(FileTimeToU64(l_ft));
}

} // namespace win::registry
