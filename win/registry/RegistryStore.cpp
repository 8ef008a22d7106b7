#include "win/registry/RegistryStore.h"

#include "win/core/Errors.h"
#include "win/machine/MachineState.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace win::registry {

namespace {

// Another process may hold the write lock for a whole hive restore.
constexpr int kBusyTimeoutMs = 30000;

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
    return !p_wp.owner_before(p_p) && !p_p.owner_before(p_wp);
}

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
    std::map<const char*, sqlite3_stmt*> m_statements;
};

// --- Statement

Statement::~Statement() {
    if (!m_pStmt) return;
    sqlite3_reset(m_pStmt);
    sqlite3_clear_bindings(m_pStmt);
}

Statement::Statement(Statement&& p_other) noexcept
    : m_store(p_other.m_store), m_pStmt(p_other.m_pStmt), m_dwError(p_other.m_dwError) {
    p_other.m_pStmt = nullptr;
}

Statement& Statement::Bind(int p_nIndex, std::int64_t p_n) {
    if (m_pStmt) sqlite3_bind_int64(m_pStmt, p_nIndex, p_n);
    return *this;
}

Statement& Statement::Bind(int p_nIndex, const std::wstring& p_str) {
    return BindText(p_nIndex, text::WideToUtf8(p_str));
}

Statement& Statement::BindText(int p_nIndex, const std::string& p_strUtf8) {
    if (m_pStmt)
        sqlite3_bind_text(m_pStmt, p_nIndex, p_strUtf8.data(), static_cast<int>(p_strUtf8.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindBlob(int p_nIndex, const void* p_pData, size_t p_nSize) {
    // An empty blob is still a blob, not NULL: a value of no bytes exists.
    static const char s_empty = 0;
    if (m_pStmt)
        sqlite3_bind_blob(m_pStmt, p_nIndex, p_nSize ? p_pData : &s_empty,
                          static_cast<int>(p_nSize), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int p_nIndex) {
    if (m_pStmt) sqlite3_bind_null(m_pStmt, p_nIndex);
    return *this;
}

bool Statement::Step() {
    if (!m_pStmt) {
        if (!m_dwError) m_dwError = ERROR_REGISTRY_IO_FAILED;
        return false;
    }
    int l_nRc = sqlite3_step(m_pStmt);
    if (l_nRc == SQLITE_ROW) return true;
    if (l_nRc != SQLITE_DONE) m_dwError = m_store.ErrorFromSqlite(l_nRc);
    return false;
}

DWORD Statement::Run() {
    while (Step()) {
    }
    return m_dwError;
}

std::int64_t Statement::Int(int p_nColumn) const {
    return sqlite3_column_int64(m_pStmt, p_nColumn);
}

bool Statement::IsNull(int p_nColumn) const {
    return sqlite3_column_type(m_pStmt, p_nColumn) == SQLITE_NULL;
}

std::string Statement::TextUtf8(int p_nColumn) const {
    const unsigned char* l_p = sqlite3_column_text(m_pStmt, p_nColumn);
    int l_n = sqlite3_column_bytes(m_pStmt, p_nColumn);
    return l_p ? std::string(reinterpret_cast<const char*>(l_p), static_cast<size_t>(l_n))
               : std::string();
}

std::wstring Statement::Text(int p_nColumn) const {
    return text::Utf8ToWide(TextUtf8(p_nColumn));
}

const BYTE* Statement::Blob(int p_nColumn, size_t& p_nSize) const {
    const void* l_p = sqlite3_column_blob(m_pStmt, p_nColumn);
    p_nSize = static_cast<size_t>(sqlite3_column_bytes(m_pStmt, p_nColumn));
    return static_cast<const BYTE*>(l_p);
}

std::string Statement::BlobString(int p_nColumn) const {
    size_t l_n = 0;
    const BYTE* l_p = Blob(p_nColumn, l_n);
    return l_p ? std::string(reinterpret_cast<const char*>(l_p), l_n) : std::string();
}

// --- RegistryStore

std::shared_ptr<RegistryStore> RegistryStore::ForMachine(DWORD& p_dwError) {
    p_dwError = ERROR_SUCCESS;
    auto l_pState = machine::State();
    if (!l_pState) {
        p_dwError = ERROR_NOT_READY;
        return nullptr;
    }
    Current& l_current = TheCurrent();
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
    if (p_dwError) return nullptr;
    l_pNew->m_wpMachine = l_pState;
    l_pStore = l_pNew;
    return l_pNew;
}

bool RegistryStore::IsCurrent() const {
    DWORD l_dwError = 0;
    return ForMachine(l_dwError).get() == this;
}

RegistryStore::~RegistryStore() {
    if (m_pCache)
        for (auto& l_kv : m_pCache->m_statements) sqlite3_finalize(l_kv.second);
    if (m_pDb) sqlite3_close(m_pDb);
}

DWORD RegistryStore::ErrorFromSqlite(int p_nCode) const {
    switch (p_nCode & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ERROR_SUCCESS;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_CONSTRAINT:
        return ERROR_ALREADY_EXISTS;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

DWORD RegistryStore::Exec(const char* p_pszSql) {
    // Some waits skip the busy handler: a change of journal mode while another process opens
    // the same new file, a commit while a reader finishes. They are tried again until the
    // busy timeout.
    const auto l_deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        int l_nRc = sqlite3_exec(m_pDb, p_pszSql, nullptr, nullptr, nullptr);
        if ((l_nRc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() > l_deadline)
            return ErrorFromSqlite(l_nRc);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

DWORD RegistryStore::Init(const std::string& p_strPath) {
    m_strPath = p_strPath;
    m_pCache = std::make_unique<Cache>();
    int l_nRc =
        sqlite3_open_v2(p_strPath.c_str(), &m_pDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (l_nRc != SQLITE_OK) return ErrorFromSqlite(l_nRc);
    sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);
    // WAL is a property of the file and sticks; setting it again is a no-op.
    if (DWORD l_dw = Exec("PRAGMA journal_mode=WAL")) return l_dw;
    if (DWORD l_dw = Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON")) return l_dw;
    if (DWORD l_dw = Begin()) return l_dw;
    if (DWORD l_dw = Exec(kSchema)) {
        Rollback();
        return l_dw;
    }
    // Stores made before volatile keys were kept get the column.
    {
        auto l_stmt =
            Prepare("SELECT count(*) FROM pragma_table_info('keys') WHERE name = 'volatile'");
        const bool l_bHas = l_stmt.Step() && l_stmt.Int(0) > 0;
        l_stmt.Run();
        if (!l_bHas)
            if (DWORD l_dw =
                    Exec("ALTER TABLE keys ADD COLUMN volatile INTEGER NOT NULL DEFAULT 0")) {
                Rollback();
                return l_dw;
            }
    }
    // The two real roots with fixed ids; the other predefined keys are paths below them.
    const std::string l_strNow = std::to_string(NowFileTime());
    std::string l_strSeed = "INSERT OR IGNORE INTO keys(id, parent, name, fold, written) VALUES"
                            "(1, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', " +
                            l_strNow + "), (2, NULL, 'HKEY_USERS', 'HKEY_USERS', " + l_strNow +
                            ");"
                            "INSERT OR IGNORE INTO keys(parent, name, fold, written) VALUES"
                            "(1, 'SOFTWARE', 'SOFTWARE', " +
                            l_strNow + "), (1, 'SYSTEM', 'SYSTEM', " + l_strNow +
                            "), (2, '.DEFAULT', '.DEFAULT', " + l_strNow + ");";
    if (DWORD l_dw = Exec(l_strSeed.c_str())) {
        Rollback();
        return l_dw;
    }
    if (DWORD l_dw = Commit()) return l_dw;
    m_nInode = InodeOf(p_strPath);
    return ERROR_SUCCESS;
}

Statement RegistryStore::Prepare(const char* p_pszSql) {
    auto& l_statements = m_pCache->m_statements;
    auto l_it = l_statements.find(p_pszSql);
    if (l_it != l_statements.end()) return Statement(*this, l_it->second);
    sqlite3_stmt* l_pStmt = nullptr;
    if (sqlite3_prepare_v3(m_pDb, p_pszSql, -1, SQLITE_PREPARE_PERSISTENT, &l_pStmt, nullptr) !=
        SQLITE_OK)
        return Statement(*this, nullptr);
    l_statements.emplace(p_pszSql, l_pStmt);
    return Statement(*this, l_pStmt);
}

DWORD RegistryStore::Begin() {
    return Exec("BEGIN IMMEDIATE");
}

DWORD RegistryStore::BeginRead() {
    return Exec("BEGIN DEFERRED");
}

DWORD RegistryStore::Commit() {
    DWORD l_dw = Exec("COMMIT");
    if (l_dw) Rollback();
    return l_dw;
}

void RegistryStore::Rollback() {
    if (!sqlite3_get_autocommit(m_pDb)) Exec("ROLLBACK");
}

std::int64_t NowFileTime() {
    FILETIME l_ft;
    GetSystemTimeAsFileTime(&l_ft);
    return static_cast<std::int64_t>(FileTimeToU64(l_ft));
}

} // namespace win::registry
