#pragma once
// A boot of the emulated PC: what Windows clears or takes up when it starts again. Each facility
// that keeps state across a boot adds its step to Boot(), in the order Windows starts them.

#include "win/core/Types.h"

namespace win::machine {

// Plays a boot of the attached machine: the pending shutdown request is cleared, the registry
// loses its volatile keys, the pending computer name becomes the active one and the network
// state loses its share connections and added addresses, the adapters taking the registry's,
// the devices of the component network take the leases of the DHCP server's file, and the
// display returns to its registry mode.
// Returns the first Win32 code a step failed with, or 0; the later steps still run.
DWORD Boot();

} // namespace win::machine
