// A process that burned ends through its real teardown: the burn runs in a child process (this
// test program run again) that leaves with exit() while the machine is attached and the log is
// open, as the program does, so that its exit handlers and static objects are torn down for
// real, under the sanitizers when the tests run under them.

#include "burn/CreateBurner.h"
#include "foundation/log/LogStreamAccess.h"
#include "foundation/log/LoggerStream.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/support/BurnFixture.h"
#include "tests/support/TestMachine.h"
#include "win/registry/Registry.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

namespace {

struct Case {
    const char* backEnd;
    const char* computerIni;
    bool neroInstalled;
};

// The child's machine: never destroyed, as the program never detaches its machine.
qvtest::TestMachine* g_pChildMachine = nullptr;
std::string g_strChildRoot;

// The child's machine root goes after everything else at its exit (the exit handlers run in
// the reverse order of their registration, this one before any burner exists).
void RemoveChildRoot() {
    std::error_code l_ec;
    std::filesystem::remove_all(g_strChildRoot, l_ec);
}

// What the child does: the program's start (machine, settings, log), one burn through the
// factory, and the program's end, with the machine still attached. Exit code 0 only when the
// burn succeeded and the teardown was clean.
[[noreturn]] void BurnAndExit(const Case& p_case) {
    g_pChildMachine = new qvtest::TestMachine(qvtest::RecorderIni("DVD+R"));
    qvtest::TestMachine* l_pMachine = g_pChildMachine;
    g_strChildRoot = l_pMachine->Root();
    std::atexit(&RemoveChildRoot);
    l_pMachine->WriteFile(L"C:\\Computer.ini", p_case.computerIni);
    if (p_case.neroInstalled) {
        win::HKEY l_hKey = nullptr;
        win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, L"Software\\ahead", 0, nullptr, 0,
                            win::KEY_ALL_ACCESS, nullptr, &l_hKey, nullptr);
        win::RegCloseKey(l_hKey);
    }
    l_pMachine->WriteFile(L"C:\\Temp\\qvn1\\Backup\\Line\\a.dat", "A");
    l_pMachine->WriteFile(L"C:\\Temp\\qvn1\\Autorun.inf", "[autorun]\r\n");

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
    // The child is this program started afresh, not a copy of this process with the state of
    // the tests before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case kCases[] = {
        {"Nero", "", true},
        {"IMAPI2", "[CD1_Setup]\r\nBurnImapi2=1\r\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.backEnd);
        EXPECT_EXIT(BurnAndExit(c), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
