#include "win/sqlite/Database.h"

#include "win/core/Errors.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace win::sqlite {

namespace {

// Another process may hold the write lock for a long change.
constexpr int kBusyTimeoutMs = 30000;

} // namespace

Database::~Database() {
    for (auto& l_kv : m_statements) sqlite3_finalize(l_kv.second);
    if (m_pDb) sqlite3_close(m_pDb);
}

DWORD Database::Open(const std::string& p_strPath) {
    m_strPath = p_strPath;
    int l_nRc =
        sqlite3_open_v2(p_strPath.c_str(), &m_pDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (l_nRc != SQLITE_OK) return registry::Win32FromSqlite(l_nRc);
    sqlite3_busy_timeout(m_pDb, kBusyTimeoutMs);
    // WAL is a property of the file and sticks; setting it again is a no-op.
    if (DWORD l_dw = Exec("PRAGMA journal_mode=WAL")) return l_dw;
    return Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
}

DWORD Database::Exec(const char* p_pszSql) {
    // Some waits skip the busy handler: a change of journal mode while another process opens
    // the same new file, a commit while a reader finishes. They are tried again until the
    // busy timeout.
    const auto l_deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        int l_nRc = sqlite3_exec(m_pDb, p_pszSql, nullptr, nullptr, nullptr);
        if ((l_nRc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() > l_deadline)
            return registry::Win32FromSqlite(l_nRc);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Statement Database::Prepare(const char* p_pszSql) {
    auto l_it = m_statements.find(p_pszSql);
    if (l_it != m_statements.end()) return Statement(l_it->second);
    sqlite3_stmt* l_pStmt = nullptr;
    if (sqlite3_prepare_v3(m_pDb, p_pszSql, -1, SQLITE_PREPARE_PERSISTENT, &l_pStmt, nullptr) !=
        SQLITE_OK)
        return Statement(nullptr);
    m_statements.emplace(p_pszSql, l_pStmt);
    return Statement(l_pStmt);
}

DWORD Database::Begin(bool p_bSynced) {
    // The level holds for the commits that follow; it cannot change inside a transaction.
    if (p_bSynced != m_bSynced) {
        if (DWORD l_dw = Exec(p_bSynced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"))
            return l_dw;
        m_bSynced = p_bSynced;
    }
    return Exec("BEGIN IMMEDIATE");
}

DWORD Database::Commit() {
    DWORD l_dw = Exec("COMMIT");
    if (l_dw) Rollback();
    return l_dw;
}

void Database::Rollback() {
    if (!sqlite3_get_autocommit(m_pDb)) Exec("ROLLBACK");
}

} // namespace win::sqlite
