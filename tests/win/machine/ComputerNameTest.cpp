// The computer name lives in the registry as on Windows: the active name is what the PC booted
// with, a name written to ComputerName\ComputerName waits for the next boot.

#include "win/machine/ComputerName.h"

#include "tests/support/TestMachine.h"
#include "win/Windows.h"
#include "win/machine/Boot.h"

#include <gtest/gtest.h>

namespace {

using namespace win;

std::wstring ActiveName() {
    wchar_t l_sz[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD l_n = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerName(l_sz, &l_n)) return L"<failed>";
    return std::wstring(l_sz, l_n);
}

void WriteName(const wchar_t* p_pszKey, const std::wstring& p_strName) {
    HKEY l_h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, p_pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &l_h, nullptr),
              0);
    ASSERT_EQ(RegSetValueEx(l_h, L"ComputerName", 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(p_strName.c_str()),
                            static_cast<DWORD>((p_strName.size() + 1) * sizeof(wchar_t))),
              0);
    RegCloseKey(l_h);
}

TEST(ComputerName, AFreshRegistryIsSeededFromMachineIniAndTheActiveKeyIsVolatile) {
    qvtest::TestMachine l_machine;
    EXPECT_EQ(ActiveName(), L"QVTEST");
    EXPECT_EQ(sys::PendingComputerName(), L"QVTEST");
    // Gone with the volatile keys when the registry is reset, and the name then falls back to
    // machine.ini's until a boot makes the key again.
    WriteName(machine::kComputerNameKey, L"OTHER");
    ASSERT_EQ(registry::ResetForBoot(), 0u);
    HKEY l_h = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, machine::kActiveComputerNameKey, 0, KEY_READ, &l_h),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ActiveName(), L"QVTEST");
}

TEST(ComputerName, ARenameWaitsForTheNextBoot) {
    qvtest::TestMachine l_machine;
    WriteName(machine::kComputerNameKey, L"T-M123-4567");
    EXPECT_EQ(ActiveName(), L"QVTEST");
    EXPECT_EQ(sys::PendingComputerName(), L"T-M123-4567");
    ASSERT_EQ(machine::Boot(), 0u);
    EXPECT_EQ(ActiveName(), L"T-M123-4567");
    // A second boot keeps it.
    ASSERT_EQ(machine::Boot(), 0u);
    EXPECT_EQ(ActiveName(), L"T-M123-4567");
}

TEST(ComputerName, ANameIsCutToItsNetBiosLengthAndABootWithoutAPendingNameTakesMachineIni) {
    qvtest::TestMachine l_machine("[Machine]\nComputerName=LINE-07-PACKER-WEST\n");
    EXPECT_EQ(ActiveName(), L"LINE-07-PACKER-");
    ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, machine::kComputerNameKey), 0);
    ASSERT_EQ(machine::Boot(), 0u);
    EXPECT_EQ(ActiveName(), L"LINE-07-PACKER-");
    // A short buffer asks for the size with its NUL, as Windows does.
    wchar_t l_sz[4];
    DWORD l_n = 4;
    EXPECT_FALSE(GetComputerName(l_sz, &l_n));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(l_n, 16u);
}

} // namespace
