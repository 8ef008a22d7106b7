#pragma once
// Inside the registry: registry.db in the machine root, one SQLite connection per process and
// machine. Every process of the machine (the program, quovane-machine) opens the same file; WAL
// lets readers go on while one writer commits, and a busy timeout makes a second writer wait
// instead of failing. Each change is one transaction, on disk (synchronous=FULL) at commit.
//
//   keys(id, parent, name, fold, class, written, security, hive, volatile)
//   vals(key, seq, name, fold, type, data)
//
// `fold` is the name in Windows' upper case, the key the lookups and the subkey order use.
// Key ids are never reused (AUTOINCREMENT), so a handle to a deleted key cannot alias a new one.

#include "win/core/Types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace win::registry {

using KeyId = std::int64_t;
constexpr KeyId kLocalMachineId = 1;
constexpr KeyId kUsersId = 2;

class RegistryStore;

// One prepared statement, reset and unbound when it goes out of scope.
class Statement {
public:
    Statement(RegistryStore& p_store, sqlite3_stmt* p_pStmt) : m_store(p_store), m_pStmt(p_pStmt) {}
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
    RegistryStore& m_store;
    sqlite3_stmt* m_pStmt;
    DWORD m_dwError = 0;
};

class RegistryStore {
public:
    // The store of the attached machine, opened at first use and again after the machine
    // changes. Null, with the Win32 code in p_dwError, when there is no machine or no database.
    static std::shared_ptr<RegistryStore> ForMachine(DWORD& p_dwError);
    // Whether the store is the one of the machine attached now; a handle opened on an earlier
    // machine is as good as deleted.
    bool IsCurrent() const;

    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // Held around every use of the connection (statements and transactions).
    std::recursive_mutex& Mutex() { return m_mutex; }
    Statement Prepare(const char* p_pszSql);

    // A write transaction: taken at once (BEGIN IMMEDIATE), so two processes never deadlock
    // on upgrading a read.
    DWORD Begin();
    DWORD Commit();
    void Rollback();
    // A read transaction, for a consistent view over several statements; ended by Rollback.
    DWORD BeginRead();

    const std::string& HostPath() const { return m_strPath; }
    DWORD ErrorFromSqlite(int p_nCode) const;

private:
    RegistryStore() = default;
    DWORD Init(const std::string& p_strPath);
    DWORD Exec(const char* p_pszSql);

    std::recursive_mutex m_mutex;
    sqlite3* m_pDb = nullptr;
    std::string m_strPath;
    std::weak_ptr<const void> m_wpMachine; // the machine attach it serves
    unsigned long long m_nInode = 0;
    struct Cache;
    std::unique_ptr<Cache> m_pCache;
};

// A write transaction that rolls back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(RegistryStore& p_store) : m_store(p_store) {
        m_dwError = p_store.Begin();
    }
    ~WriteTransaction() {
        if (!m_dwError && !m_bDone) m_store.Rollback();
    }
    DWORD Error() const { return m_dwError; }
    DWORD Commit() {
        m_bDone = true;
        return m_store.Commit();
    }

private:
    RegistryStore& m_store;
    DWORD m_dwError = 0;
    bool m_bDone = false;
};

// The current time as a FILETIME count, for the keys' last write times.
std::int64_t NowFileTime();

} // namespace win::registry
