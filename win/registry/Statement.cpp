/*
 * Runs SQL on a SQLite connection and turns its result codes into Win32 ones.
 * StatementCache::Prepare hands out a Statement around a cached sqlite3_stmt; the caller binds,
 * steps, reads columns of the current row, and the destructor makes the statement ready for its
 * next use. Errors gather in the Statement: one that could not be prepared ignores binds and
 * reports at the first Step. The Exec functions bypass the cache and repeat while the database is
 * busy. Nothing here locks, so callers must keep other threads off the connection.
 */
#include "win/registry/Statement.h"

#include "win/core/Errors.h"
#include "win/text/Encoding.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace win::registry {

DWORD Win32FromSqlite(int p_nCode) {
    // The low byte is the primary code, the rest refines it: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xFF = 19, SQLITE_CONSTRAINT. A database still busy after the wait falls to the
    // default.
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

// The check and the ALTER are two statements, so the caller needs a write transaction around them;
// otherwise two processes could both find the column missing and the second ALTER would fail.
DWORD AddMissingColumn(sqlite3* p_pDb, const char* p_pszTable, const char* p_pszColumn,
                       const char* p_pszDeclaration, int p_nTimeoutMs) {
    sqlite3_stmt* l_pStmt = nullptr;
    int l_nRc = sqlite3_prepare_v2(
        p_pDb, "SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2", -1, &l_pStmt, nullptr);
    if (l_nRc != SQLITE_OK) return Win32FromSqlite(l_nRc);
    sqlite3_bind_text(l_pStmt, 1, p_pszTable, -1, SQLITE_STATIC);
    sqlite3_bind_text(l_pStmt, 2, p_pszColumn, -1, SQLITE_STATIC);
    l_nRc = sqlite3_step(l_pStmt);
    const bool l_bHas = l_nRc == SQLITE_ROW && sqlite3_column_int(l_pStmt, 0) > 0;
    sqlite3_finalize(l_pStmt);
    // count(*) gives a row even for 0 matches, so another result is an error and not a missing
    // column.
    if (l_nRc != SQLITE_ROW) return Win32FromSqlite(l_nRc);
    if (l_bHas) return ERROR_SUCCESS;
    // Names and declarations cannot be bound as parameters, so the arguments become SQL text as
    // they are.
    const std::string l_strSql = std::string("ALTER TABLE ") + p_pszTable + " ADD COLUMN " +
                                 p_pszColumn + " " + p_pszDeclaration;
    return ExecRetrying(p_pDb, l_strSql.c_str(), p_nTimeoutMs);
}

DWORD ExecRetrying(sqlite3* p_pDb, const char* p_pszSql, int p_nTimeoutMs) {
    return Win32FromSqlite(ExecRetryingResult(p_pDb, p_pszSql, p_nTimeoutMs));
}

// SQLite does not call its busy handler in each case where it returns SQLITE_BUSY, hence this loop
// on top of the connection's timeout. The SQL is run again from its start, so a script of several
// statements must bear repeating. The deadline is looked at after a try, so at least one is made.
int ExecRetryingResult(sqlite3* p_pDb, const char* p_pszSql, int p_nTimeoutMs) {
    const auto l_deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(p_nTimeoutMs);
    for (;;) {
        int l_nRc = sqlite3_exec(p_pDb, p_pszSql, nullptr, nullptr, nullptr);
        if ((l_nRc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() > l_deadline)
            return l_nRc;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Statement StatementCache::Prepare(sqlite3* p_pDb, const char* p_pszSql) {
    auto l_it = m_statements.find(p_pszSql);
    // A hit returns the same sqlite3_stmt as before. Two live Statements for one SQL text would
    // disturb each other's row and bindings, so the first must be gone before the second is
    // prepared.
    if (l_it != m_statements.end()) return Statement(l_it->second);
    sqlite3_stmt* l_pStmt = nullptr;
    if (sqlite3_prepare_v3(p_pDb, p_pszSql, -1, SQLITE_PREPARE_PERSISTENT, &l_pStmt, nullptr) !=
        SQLITE_OK)
        return Statement(nullptr);
    m_statements.emplace(p_pszSql, l_pStmt);
    return Statement(l_pStmt);
}

void StatementCache::Clear() {
    // Statements handed out earlier point at what is finalized here and must be gone by now.
    for (auto& l_kv : m_statements) sqlite3_finalize(l_kv.second);
    m_statements.clear();
}

Statement::~Statement() {
    if (!m_pStmt) return;
    // The cache keeps the sqlite3_stmt. The reset ends the read it may still hold open, and
    // clearing the bindings keeps old parameters out of its next use.
    sqlite3_reset(m_pStmt);
    sqlite3_clear_bindings(m_pStmt);
}

Statement::Statement(Statement&& p_other) noexcept
    : m_pStmt(p_other.m_pStmt), m_dwError(p_other.m_dwError) {
    // Otherwise the moved-from object would reset the statement while the new owner is using it.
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
    // SQLITE_TRANSIENT has SQLite copy the bytes, which callers depend on: the wide-string Bind
    // passes a temporary that is gone before Step.
    if (m_pStmt)
        sqlite3_bind_text(m_pStmt, p_nIndex, p_strUtf8.data(), static_cast<int>(p_strUtf8.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindBlob(int p_nIndex, const void* p_pData, size_t p_nSize) {
    // An empty blob is still a blob, not NULL: a value of no bytes exists.
    static const char s_empty = 0;
    // A null pointer would bind NULL, which the NOT NULL data column refuses; hence the address of
    // a dummy byte with size 0.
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
        // An error already recorded is kept.
        if (!m_dwError) m_dwError = ERROR_REGISTRY_IO_FAILED;
        return false;
    }
    int l_nRc = sqlite3_step(m_pStmt);
    if (l_nRc == SQLITE_ROW) return true;
    if (l_nRc != SQLITE_DONE) m_dwError = Win32FromSqlite(l_nRc);
    return false;
}

DWORD Statement::Run() {
    // Also finishes a statement whose first rows were read with Step; an earlier error stays in
    // m_dwError and is returned.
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
    // Asked after the text, because the count is then that of the UTF-8 form just fetched.
    int l_n = sqlite3_column_bytes(m_pStmt, p_nColumn);
    return l_p ? std::string(reinterpret_cast<const char*>(l_p), static_cast<size_t>(l_n))
               : std::string();
}

std::wstring Statement::Text(int p_nColumn) const {
    return text::Utf8ToWide(TextUtf8(p_nColumn));
}

// The pointer belongs to SQLite and holds until the next step or reset. An empty blob gives null
// with size 0, just as NULL does.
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

} // namespace win::registry
