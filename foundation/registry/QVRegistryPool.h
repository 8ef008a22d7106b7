#pragma once
// The process-wide pool of open registry keys: a key opened once stays open, so repeated
// reads of it cost no further open. Keys are found by root name, subkey (both without regard
// to case) and access; the same key with other access is another entry. The pool has no size
// limit and keeps its keys until ClearAll at the end of the process.
//
// Guarded by a lock, since worker threads use it too. A caller that works with a key from
// GetKey while other threads may use the pool holds Mutex() meanwhile.

#include "foundation/registry/QVPool.h"
#include "foundation/registry/RegistryPoolEntry.h"

#include <functional>
#include <string>

class QVRegistryPool : public QVPool<RegistryPoolEntry> {
public:
    static QVRegistryPool& Instance();

    // An open key of the local computer, owned by the pool, or null, with the registry's code
    // in *p_pnError when given (the first key of the path that could not be made, else the
    // open's). With access other than KEY_READ, missing keys of the path are created first.
    // Callers never close or delete it.
    CRegistry* GetKey(const std::wstring& p_strRootName, const std::wstring& p_strSubkey,
                      win::REGSAM p_access, win::LONG* p_pnError = nullptr);
    // Runs the operation on the pooled key, holding the pool's lock, so threads do not share a
    // key's error field mid-operation. A key deleted behind the pool's back (ERROR_KEY_DELETED)
    // is dropped and the operation runs once more on a fresh one. The registry's code of the
    // open or of the operation (the key's error field when it answers false); 0 on success.
    win::LONG WithKey(const std::wstring& p_strRootName, const std::wstring& p_strSubkey,
                      win::REGSAM p_access, const std::function<bool(CRegistry&)>& p_operation);
    // Forgets a key that went bad (deleted behind the pool's back); the next GetKey opens it
    // again.
    void DropKey(CRegistry* p_pKey);
    size_t GetCount();

    std::recursive_mutex& Mutex() { return m_mutex; }

private:
    QVRegistryPool() = default;
    RegistryPoolEntry* FindKey(const std::wstring& p_strRootName, const std::wstring& p_strSubkey,
                               win::REGSAM p_access);
    // Creates each missing key of the path, from its first element on; the code of the first
    // that could not be made.
    win::LONG CreateMissingKeys(const std::wstring& p_strRootName, const std::wstring& p_strSubkey);
};

// The pool, for the value functions.
extern QVRegistryPool* g_pRegistryPool;
QVRegistryPool* GetRegistryPool();
