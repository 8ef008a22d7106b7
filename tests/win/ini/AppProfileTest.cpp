/*
 * Checks the profile of an application, an INI file whose default path is made from the Windows
 * folder and the program's file name. Each test first sets up a TestMachine, which supplies that
 * configuration and the files, and then goes through AppProfile. What was written is checked
 * through the getters and as the exact bytes of the file.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

using namespace win;

TEST(AppProfile, LivesInTheWindowsFolderNamedAfterTheProgram) {
    qvtest::TestMachine l_machine;
    EXPECT_EQ(AppProfile().IniPath(), L"C:\\Windows\\Quovane.INI");
    l_machine.Reconfigure("[Machine]\nProgramPath=D:\\Tools\\Other.App.exe\n"
                          "WindowsDirectory=C:\\WINNT\n");
    // Only the last extension is replaced, so Other.App.exe keeps its inner dot.
    EXPECT_EQ(AppProfile::DefaultIniPath(), L"C:\\WINNT\\Other.App.INI");
}

TEST(AppProfile, ReadsAndWritesTheProfile) {
    qvtest::TestMachine l_machine;
    AppProfile l_app;
    EXPECT_EQ(l_app.GetProfileInt(L"RestoreOptions", L"NextStepToAdd", 32767), 32767u);
    EXPECT_EQ(l_app.GetProfileString(L"Restart", L"Source"), L"");
    EXPECT_EQ(l_app.GetProfileString(L"Restart", L"Source", L"none"), L"none");

    ASSERT_TRUE(l_app.WriteProfileInt(L"RestoreOptions", L"NextStepToAdd", 3));
    ASSERT_TRUE(l_app.WriteProfileInt(L"Restart", L"SysAutoStart", -1));
    ASSERT_TRUE(l_app.WriteProfileString(L"Restart", L"Source", L"E:\\Backup\\"));
    // A new key goes to the end of its section, and sections stand in the order of their first
    // write.
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Windows\\Quovane.INI"),
              "[RestoreOptions]\r\nNextStepToAdd=3\r\n[Restart]\r\nSysAutoStart=-1\r\n"
              "Source=E:\\Backup\\\r\n");
    EXPECT_EQ(l_app.GetProfileInt(L"restoreoptions", L"nextsteptoadd", 0), 3u);
    // The getter returns an unsigned value, so the caller must cast to get -1 back.
    EXPECT_EQ(static_cast<int>(l_app.GetProfileInt(L"Restart", L"SysAutoStart", 0)), -1);
    EXPECT_EQ(l_app.GetProfileString(L"Restart", L"Source"), L"E:\\Backup\\");

    // A null value removes the key; a null key, as below, removes the whole section with its
    // header.
    ASSERT_TRUE(l_app.WriteProfileString(L"Restart", L"Source", nullptr));
    EXPECT_EQ(l_app.GetProfileString(L"Restart", L"Source", L"gone"), L"gone");
    ASSERT_TRUE(l_app.WriteProfileString(L"RestoreOptions", nullptr, nullptr));
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Windows\\Quovane.INI"), "[Restart]\r\nSysAutoStart=-1\r\n");
}

TEST(AppProfile, StringsAreCutAt4095) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Windows\\Quovane.INI", "[S]\r\nK=" + std::string(5000, 'x') + "\r\n");
    EXPECT_EQ(AppProfile().GetProfileString(L"S", L"K"), std::wstring(4095, L'x'));
}

TEST(AppProfile, AnotherFileAndItsErrors) {
    qvtest::TestMachine l_machine;
    AppProfile l_other(L"C:\\Missing\\Profile.ini");
    EXPECT_FALSE(l_other.WriteProfileInt(L"S", L"K", 1));
    // The write does not create the missing folder. The error is read at once, before another call
    // can replace it.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(l_other.GetProfileInt(L"S", L"K", 7), 7u);
}
