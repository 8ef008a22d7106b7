#include "burn/CreateBurner.h"
#include "burn/imapi/BurnImapi.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

namespace {

// Whether the factory made the IMAPI2 burner; any other outcome (the Nero burner, or its
// failure where Nero is missing) counts as "not IMAPI2".
bool MakesImapi() {
    try {
        return std::dynamic_pointer_cast<burn::BurnImapi>(burn::CreateBurner()) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

TEST(CreateBurner, OnlyBurnImapi2EqualToOneChoosesImapi) {
    qvtest::TestMachine l_machine;
    g_strComputerIniPath = L"C:\\Computer.ini";
    struct Case {
        const char* pszIni; // nullptr: no Computer.ini at all
        bool bImapi;
    };
    const Case l_cases[] = {
        {"[CD1_Setup]\r\nBurnImapi2=1\r\n", true},
        {"[CD1_Setup]\r\nBurnImapi2=0\r\n", false},
        {"[CD1_Setup]\r\nBurnImapi2=2\r\n", false},
        {"[CD1_Setup]\r\nOther=1\r\n", false},
        {nullptr, false},
    };
    for (const Case& l_c : l_cases) {
        std::remove(l_machine.HostPath(L"C:\\Computer.ini").c_str());
        if (l_c.pszIni) l_machine.WriteFile(L"C:\\Computer.ini", l_c.pszIni);
        EXPECT_EQ(MakesImapi(), l_c.bImapi) << (l_c.pszIni ? l_c.pszIni : "(no file)");
    }
    g_strComputerIniPath.clear();
}

} // namespace
