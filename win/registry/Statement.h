#pragma once
// The SQLite stores of the machine (the registry, the network state): one prepared statement,
// reset and unbound when it goes out of scope, the cache that keeps a connection's statements,
// and a statement run that waits out another process's lock.

#include "win/core/Types.h"

#include <cstdint>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace win::registry {

// The Win32 code for an SQLite result.
DWORD Win32FromSqlite(int p_nCode);

// Runs the SQL. Some lock waits skip SQLite's busy handler (a change of journal mode while
// another process opens the same new file, a commit while a reader finishes); they are tried
// again until p_nTimeoutMs have passed.
DWORD ExecRetrying(sqlite3* p_pDb, const char* p_pszSql, int p_nTimeoutMs);
// The same, with SQLite's own (extended) result code.
int ExecRetryingResult(sqlite3* p_pDb, const char* p_pszSql, int p_nTimeoutMs);
// Inside a write transaction: adds the column to a table of a store made before it was kept
// ("ALTER TABLE <table> ADD COLUMN <column> <declaration>"); nothing when the table has it.
DWORD AddMissingColumn(sqlite3* p_pDb, const char* p_pszTable, const char* p_pszColumn,
                       const char* p_pszDeclaration, int p_nTimeoutMs);

// One prepared statement, reset and unbound when it goes out of scope.
class Statement {
public:
    // A null statement (one that could not be prepared) fails at its first Step.
    explicit Statement(sqlite3_stmt* p_pStmt) : m_pStmt(p_pStmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& p_other) noexcept;

    Statement& Bind(int p_nIndex, std::int64_t p_n);
    Statement& Bind(int p_nIndex, const std::wstring& p_str); // as UTF-8 text
    Statement& BindText(int p_nIndex, const std::string& p_strUtf8);
    Statement& BindBlob(int p_nIndex, const void* p_pData, size_t p_nSize);
    Statement& BindNull(int p_nIndex);

    // Steps once: true with a row, false when done. A failure is kept in Error().
    bool Step();
    // Steps to the end; the Win32 code of the outcome.
    DWORD Run();
    DWORD Error() const { return m_dwError; }

    std::int64_t Int(int p_nColumn) const;
    bool IsNull(int p_nColumn) const;
    std::wstring Text(int p_nColumn) const;
    std::string TextUtf8(int p_nColumn) const;
    // The blob's bytes stay valid until the next Step.
    const BYTE* Blob(int p_nColumn, size_t& p_nSize) const;
    std::string BlobString(int p_nColumn) const;

private:
    sqlite3_stmt* m_pStmt;
    DWORD m_dwError = 0;
};

// A connection's prepared statements, kept for its life and found by the address of their SQL
// text (a literal). Clear them before the connection closes.
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache() { Clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    Statement Prepare(sqlite3* p_pDb, const char* p_pszSql);
    void Clear();

private:
    std::map<const char*, sqlite3_stmt*> m_statements;
};

} // namespace win::registry
