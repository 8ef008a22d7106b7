#include "win/machine/Boot.h"

#include "win/core/Errors.h"
#include "win/machine/ComputerName.h"
#include "win/machine/Shutdown.h"
#include "win/net/Devices.h"
#include "win/net/NetworkState.h"
#include "win/registry/Registry.h"
#include "win/ui/Display.h"

namespace win::machine {

DWORD Boot() {
    DWORD l_dwFirst = ERROR_SUCCESS;
    auto l_step = [&](DWORD p_dwCode) {
        if (l_dwFirst == ERROR_SUCCESS) l_dwFirst = p_dwCode;
    };
    ClearPendingShutdown();
    l_step(registry::ResetForBoot());
    // The volatile ActiveComputerName went with the registry's reset: the pending name takes it.
    l_step(ActivateComputerName());
    l_step(net::ResetForBoot());
    // The PC's DHCP server hands out the leases of its file as the devices come up.
    l_step(net::LeaseDeviceAddresses());
    // A display change made without CDS_UPDATEREGISTRY lasts only until now.
    l_step(display::ResetForBoot());
    return l_dwFirst;
}

} // namespace win::machine
