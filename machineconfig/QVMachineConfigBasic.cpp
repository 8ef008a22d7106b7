/*
 * Gives the light readers' base class its out-of-line virtual destructor.
 */
#include "machineconfig/QVMachineConfigBasic.h"

namespace cfg {

QVMachineConfigBasic::~QVMachineConfigBasic() = default;

} // namespace cfg
