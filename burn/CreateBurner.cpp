#include "burn/CreateBurner.h"

#include "burn/imapi/BurnImapi.h"
#include "foundation/settings/SettingsPaths.h"
#include "win/ini/PrivateProfile.h"

#include <stdexcept>

#if __has_include("burn/nero/BurnNero.h")
#include "burn/nero/BurnNero.h"
#define QUOVANE_HAS_NERO_BURNER 1
#endif

namespace burn {

std::shared_ptr<BurnerInterface> CreateBurner() {
    const win::UINT l_nImapi =
        win::GetPrivateProfileInt(L"CD1_Setup", L"BurnImapi2", 0, g_strComputerIniPath.c_str());
    if (l_nImapi == 1) return std::make_shared<BurnImapi>();
#ifdef QUOVANE_HAS_NERO_BURNER
    return std::make_shared<BurnNero>();
#else
    throw std::runtime_error("Unable to create NERO object!");
#endif
}

} // namespace burn
