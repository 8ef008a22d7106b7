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
#include "win/registry/Statement.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace win::registry {

using KeyId = std::int64_t;
constexpr KeyId kLocalMachineId = 1;
constexpr KeyId kUsersId = 2;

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

private:
    RegistryStore() = default;
    DWORD Init(const std::string& p_strPath);
    DWORD Exec(const char* p_pszSql);
    // Inside the opening transaction: the keys a fresh Windows has, made where missing.
    DWORD MakeFreshKeys();

    std::recursive_mutex m_mutex;
    sqlite3* m_pDb = nullptr;
    std::string m_strPath;
    std::weak_ptr<const void> m_wpMachine; // the machine attach it serves
    unsigned long long m_nInode = 0;
    struct Cache;
    std::unique_ptr<Cache> m_pCache;
};

// The current time as a FILETIME count, for the keys' last write times.
std::int64_t NowFileTime();

} // namespace win::registry
