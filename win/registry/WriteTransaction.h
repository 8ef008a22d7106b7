#pragma once
// Inside the registry: a write transaction of the store that rolls back unless committed.

#include "win/registry/RegistryStore.h"

namespace win::registry {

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

} // namespace win::registry
