#pragma once
// The burner factory: `[CD1_Setup] BurnImapi2` of Computer.ini = 1 gives the IMAPI2 burner,
// any other value, a missing key or a missing file the Nero burner. A new burner per save.
//
// The Nero burner is burn::BurnNero, default-constructible, declared in burn/nero/BurnNero.h;
// the factory makes it as soon as that header exists. Until then a Nero choice throws
// std::runtime_error "Unable to create NERO object!", as a PC without Nero would fail.

#include "burn/BurnerInterface.h"

#include <memory>

namespace burn {

std::shared_ptr<BurnerInterface> CreateBurner();

} // namespace burn
