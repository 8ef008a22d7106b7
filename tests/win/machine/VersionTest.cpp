/*
 * Runs GetVersionEx against an emulated machine: the check on the size member of the caller's
 * record, the values the default machine reports, and the ones it reports after its configuration
 * text is replaced.
 */
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/System.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

TEST(GetVersionEx, TellsTheNtPlatformAndChecksTheRecordSize) {
    qvtest::TestMachine l_machine;
    OSVERSIONINFOW l_info{};
    EXPECT_FALSE(GetVersionEx(&l_info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    l_info.dwOSVersionInfoSize = sizeof l_info;
    ASSERT_TRUE(GetVersionEx(&l_info));
    EXPECT_EQ(l_info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(l_info.dwMajorVersion, 5u);
    EXPECT_EQ(l_info.dwBuildNumber, 2600u);
    EXPECT_EQ(std::wstring(l_info.szCSDVersion), L"Service Pack 3");
    // The record keeps its size member, so it serves again; the minor version 10 is the middle
    // part of 4.10.2222.
    l_machine.Reconfigure("[Machine]\nPlatformId=1\nWindowsVersion=4.10.2222\n");
    ASSERT_TRUE(GetVersionEx(&l_info));
    EXPECT_EQ(l_info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(l_info.dwMinorVersion, 10u);
}

} // namespace
