/*
 * Checks how the factory chooses between the two burners from BurnImapi2 in Computer.ini. Each
 * case writes its ini file, has a burner made and identifies its class by a cast.
 */
#include "burn/CreateBurner.h"
#include "burn/imapi/BurnImapi.h"
#include "burn/nero/BurnNero.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

namespace {

enum class Made { Imapi, Nero, Other };

// Which burner the factory made: it reports nothing, so every outcome is one of the two.
Made WhatIsMade() {
    const std::shared_ptr<burn::BurnerInterface> l_pBurner = burn::CreateBurner();
    if (std::dynamic_pointer_cast<burn::BurnImapi>(l_pBurner)) return Made::Imapi;
    if (std::dynamic_pointer_cast<burn::BurnNero>(l_pBurner)) return Made::Nero;
    return Made::Other;
}

TEST(CreateBurner, OnlyBurnImapi2EqualToOneChoosesImapi) {
    qvtest::TestMachine l_machine;
    // The factory finds the file through this global path, which outlives the test and is
    // therefore cleared at the end.
    g_strComputerIniPath = L"C:\\Computer.ini";
    struct Case {
        const char* pszIni; // nullptr: no Computer.ini at all
        Made made;
    };
    const Case l_cases[] = {
        {"[CD1_Setup]\r\nBurnImapi2=1\r\n", Made::Imapi},
        {"[CD1_Setup]\r\nBurnImapi2=0\r\n", Made::Nero},
        {"[CD1_Setup]\r\nBurnImapi2=2\r\n", Made::Nero},
        {"[CD1_Setup]\r\nOther=1\r\n", Made::Nero},
        {"[CD2_Setup]\r\nBurnImapi2=1\r\n", Made::Nero},
        {nullptr, Made::Nero},
    };
    for (const Case& l_c : l_cases) {
        // Without this the nullptr case would still read the file of the case before. For the
        // first case there is nothing to remove, and that failure is ignored.
        std::remove(l_machine.HostPath(L"C:\\Computer.ini").c_str());
        if (l_c.pszIni) l_machine.WriteFile(L"C:\\Computer.ini", l_c.pszIni);
        EXPECT_EQ(WhatIsMade(), l_c.made) << (l_c.pszIni ? l_c.pszIni : "(no file)");
    }
    g_strComputerIniPath.clear();
}

} // namespace
