#pragma once
// One SQLite database file of the machine root, on one connection of this process: WAL, so
// readers go on while one writer commits; a busy timeout, so a second writer (another process
// of the machine) waits instead of failing; prepared statements kept for the connection's life.

#include "win/core/Types.h"
#include "win/registry/Statement.h"

#include <map>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace win::sqlite {

using registry::Statement;

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (and makes) the file, in WAL mode with foreign keys on and commits synced to disk.
    DWORD Open(const std::string& p_strPath);
    // Runs SQL of no rows, waiting out another process's lock up to the busy timeout.
    DWORD Exec(const char* p_pszSql);
    // A statement of the connection's cache, found by the text's address.
    Statement Prepare(const char* p_pszSql);

    // A write transaction, taken at once (BEGIN IMMEDIATE) so two processes never deadlock on
    // upgrading a read. p_bSynced false commits without waiting for the disk: WAL keeps the
    // file whole after a crash, and only a power cut can lose such a commit.
    DWORD Begin(bool p_bSynced = true);
    DWORD Commit();
    void Rollback();

    std::recursive_mutex& Mutex() { return m_mutex; }
    const std::string& Path() const { return m_strPath; }

private:
    std::recursive_mutex m_mutex;
    sqlite3* m_pDb = nullptr;
    std::string m_strPath;
    bool m_bSynced = true;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

// A write transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& p_db, bool p_bSynced = true) : m_db(p_db) {
        m_dwError = p_db.Begin(p_bSynced);
    }
    ~Transaction() {
        if (!m_dwError && !m_bDone) m_db.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    DWORD Error() const { return m_dwError; }
    DWORD Commit() {
        m_bDone = true;
        return m_db.Commit();
    }

private:
    Database& m_db;
    DWORD m_dwError = 0;
    bool m_bDone = false;
};

} // namespace win::sqlite
