// A process that burned ends through its real teardown: the burn runs in a child process that
// leaves with exit() while the machine is attached and the log is open, as the program does,
// so that its exit handlers and static objects are torn down for real (and under the
// sanitizers when the tests run under them).

#include "burn/CreateBurner.h"
#include "foundation/log/LogStreamAccess.h"
#include "foundation/log/LoggerStream.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/support/BurnFixture.h"
#include "tests/support/TestMachine.h"
#include "win/burn/Recorders.h"
#include "win/registry/Registry.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// What the child does: the program's start (settings, log), one burn through the factory, and
// the program's end. Exit code 0 only when the burn succeeded and the teardown was clean.
[[noreturn]] void BurnAndExit() {
    InitSettingsPaths();
    dbg::LogStreamAccess::Instance().SetLevel(5);
    dbg::LogStreamAccess::Instance().SetStream(dbg::LoggerStream::Create());
    win::SetClock(std::make_shared<win::FakeClock>());
    try {
        std::shared_ptr<burn::BurnerInterface> l_pBurner = burn::CreateBurner();
        l_pBurner->SetSourceFolder(L"C:\\Temp\\qvn1");
        l_pBurner->SetVolumeName(L"T50123");
        l_pBurner->Burn();
    } catch (const std::exception& p_e) {
        std::fprintf(stderr, "burn failed: %s\n", p_e.what());
        std::exit(3);
    }
    std::exit(0);
}

TEST(BurnerExit, AProcessThatBurnedThroughTheFactoryExitsCleanly) {
    struct Case {
        const char* backEnd;
        const char* computerIni;
        bool neroInstalled;
    };
    const Case kCases[] = {
        {"Nero", "", true},
        {"IMAPI2", "[CD1_Setup]\r\nBurnImapi2=1\r\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.backEnd);
        qvtest::TestMachine l_machine(qvtest::RecorderIni("DVD+R"));
        l_machine.WriteFile(L"C:\\Computer.ini", c.computerIni);
        if (c.neroInstalled) {
            win::HKEY l_hKey = nullptr;
            ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, L"Software\\ahead", 0, nullptr,
                                          0, win::KEY_ALL_ACCESS, nullptr, &l_hKey, nullptr),
                      0);
            win::RegCloseKey(l_hKey);
        }
        l_machine.WriteFile(L"C:\\Temp\\qvn1\\Backup\\Line\\a.dat", "A");
        l_machine.WriteFile(L"C:\\Temp\\qvn1\\Autorun.inf", "[autorun]\r\n");
        EXPECT_EXIT(BurnAndExit(), ::testing::ExitedWithCode(0), "");
        // The child's burn is on the disc this process sees.
        EXPECT_EQ(l_machine.ReadFile(L"F:\\Backup\\Line\\a.dat"), "A");
    }
}

} // namespace
