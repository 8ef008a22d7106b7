/*
 * Picks the burner class by one ini value, read afresh at each call, so an edited setting counts
 * from the next burner on.
 */
#include "burn/CreateBurner.h"

#include "burn/imapi/BurnImapi.h"
#include "burn/nero/BurnNero.h"
#include "foundation/settings/SettingsPaths.h"
#include "win/ini/PrivateProfile.h"

namespace burn {

std::shared_ptr<BurnerInterface> CreateBurner() {
    const win::UINT l_nImapi =
        win::GetPrivateProfileInt(L"CD1_Setup", L"BurnImapi2", 0, g_strComputerIniPath.c_str());
    if (l_nImapi == 1) return std::make_shared<BurnImapi>();
    return std::make_shared<BurnNero>();
}

} // namespace burn
