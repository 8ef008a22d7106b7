/*
 * Checks what a boot wipes and what it keeps. A logoff request, a volatile registry key and a
 * lasting one are set up first; after Boot the request and the volatile key must be gone and the
 * lasting key must still open.
 */
#include "win/machine/Boot.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"
#include "win/machine/Shutdown.h"

#include <gtest/gtest.h>

namespace {

TEST(Boot, ClearsTheShutdownRequestAndTheVolatileKeys) {
    qvtest::TestMachine l_machine;
    ASSERT_TRUE(win::ExitWindowsEx(win::EWX_LOGOFF, 0));
    win::HKEY l_hKey = nullptr;
    // Both keys differ in their volatile option, which decides whether they outlive the boot. Each
    // handle is closed before l_hKey is used again, so none is open when Boot runs.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quovane\\Session", 0,
                                  nullptr, win::REG_OPTION_VOLATILE, win::KEY_ALL_ACCESS, nullptr,
                                  &l_hKey, nullptr),
              0);
    win::RegCloseKey(l_hKey);
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kept", 0, nullptr,
                                  win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr,
                                  &l_hKey, nullptr),
              0);
    win::RegCloseKey(l_hKey);

    EXPECT_EQ(win::machine::Boot(), 0u);

    EXPECT_FALSE(win::machine::PendingShutdown().has_value());
    EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quovane\\Session", 0,
                                win::KEY_READ, &l_hKey),
              win::ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(
        win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kept", 0, win::KEY_READ, &l_hKey),
        0);
    win::RegCloseKey(l_hKey);
}

} // namespace
