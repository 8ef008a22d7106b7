#pragma once
// The burner factory: `[CD1_Setup] BurnImapi2` of Computer.ini = 1 gives the IMAPI2 burner,
// any other value, a missing key or a missing file the Nero burner. A new burner per save.
// A PC without the Nero API fails when the Nero burner first needs it, with "Unable to create
// NERO object!".

#include "burn/BurnerInterface.h"

#include <memory>

namespace burn {

std::shared_ptr<BurnerInterface> CreateBurner();

} // namespace burn
