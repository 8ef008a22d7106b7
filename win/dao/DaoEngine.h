#pragma once
// Inside the recipe-database classes: the SQLite connection behind a CDaoDatabase, queries
// that end with their scope, SQLite results as DAO errors, and the engine's one setting.
//
// A recipe database is an SQLite file at whatever Windows path the program names. The machine
// software keeps it open too, so nothing here holds a lock longer than one statement or one
// update: every read is its own statement, every update its own transaction, and a lock held
// by the other process is waited out up to LockWaitMs before it becomes DAO_LOCKED.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace win::dao {

constexpr int kDefaultLockWaitMs = 2000;
int LockWaitMs();
// A setting so that tests of a locked database need not wait the full time; it holds for the
// databases opened afterwards.
void SetLockWaitMs(int p_nMs);

// The DAO number for an SQLite (extended) result code.
long DaoCodeFromSqlite(int p_nResult);
// Throws the DAO error for the result, described by SQLite's message of the connection.
[[noreturn]] void ThrowSqlite(sqlite3* p_pDb, int p_nResult);

// "name" with every '"' doubled: an identifier no SQL can read as anything else.
std::string QuoteIdentifier(const std::wstring& p_strName);

// One open database file.
class Connection {
public:
    // Opens an existing SQLite file. Throws DAO_FILE_NOT_FOUND (no such file or path),
    // DAO_ACCESS_DENIED (a share not connected, the file held by this process without
    // sharing), DAO_NOT_A_DATABASE (no SQLite file), DAO_DATABASE_DAMAGED, DAO_LOCKED. A
    // read-only medium or a file with the read-only attribute is opened for reading only.
    static std::shared_ptr<Connection> Open(const std::wstring& p_strName, bool p_bExclusive,
                                            bool p_bReadOnly);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool IsOpen() const { return m_pDb != nullptr; }
    void Close();
    // Throws DAO_OBJECT_CLOSED once closed.
    sqlite3* Db() const;
    const std::wstring& Name() const { return m_strName; }

    // The database's own tables (not SQLite's internal ones), by name without case.
    std::vector<std::wstring> TableNames() const;
    // Runs SQL without results, waiting out another process's lock; throws on failure.
    void Exec(const char* p_pszSql) const;

private:
    Connection() = default;
    sqlite3* m_pDb = nullptr;
    std::wstring m_strName;
};

// A prepared statement, finalized at the end of its scope.
class Query {
public:
    // Throws the DAO error when the SQL cannot be prepared.
    Query(sqlite3* p_pDb, const std::string& p_strSql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    sqlite3_stmt* Get() const { return m_pStmt; }
    void Bind(int p_nIndex, std::int64_t p_n);
    void Bind(int p_nIndex, const std::wstring& p_str);
    // True with a row, false when done; throws on failure.
    bool Step();

private:
    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt = nullptr;
};

} // namespace win::dao
