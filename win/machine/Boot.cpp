#include "win/machine/Boot.h"

#include "win/core/Errors.h"
#include "win/machine/Shutdown.h"
#include "win/registry/Registry.h"

namespace win::machine {

DWORD Boot() {
    DWORD l_dwFirst = ERROR_SUCCESS;
    auto l_step = [&](DWORD p_dwCode) {
        if (l_dwFirst == ERROR_SUCCESS) l_dwFirst = p_dwCode;
    };
    ClearPendingShutdown();
    l_step(registry::ResetForBoot());
    return l_dwFirst;
}

} // namespace win::machine
