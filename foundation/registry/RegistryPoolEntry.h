#pragma once
// One pooled key: its CRegistry and the access it was opened with.

#include "foundation/registry/CRegistry.h"
#include "foundation/registry/QVPool.h"

class RegistryPoolEntry {
public:
    CRegistry m_Registry;
    win::REGSAM m_access = 0;
};

template <> struct QVPoolTraits<RegistryPoolEntry> {
    static void Close(RegistryPoolEntry& p_entry) { p_entry.m_Registry.Close(); }
};
