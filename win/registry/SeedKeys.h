#pragma once
// Inside the registry: keys a machine's registry holds from its first use, made when a process
// opens the store, inside the store's opening transaction (so no caller ever sees the
// registry without them).

#include "win/core/Types.h"
#include "win/registry/RegistryStore.h"

namespace win::registry {

// The computer name: ComputerName\ComputerName from machine.ini when it has none, and the
// volatile ActiveComputerName from it when that is missing (as a boot makes it).
DWORD SeedComputerName(RegistryStore& p_store);
// The TCP/IP settings, connection name and card entry of every adapter machine.ini lists
// (win/net/Adapters.h) whose service key is missing, as a Windows set-up writes them.
DWORD SeedNetworkAdapters(RegistryStore& p_store);

} // namespace win::registry
