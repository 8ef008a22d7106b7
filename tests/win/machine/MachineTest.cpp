/*
 * Checks how a host folder becomes the machine that the Windows calls work on, and what the
 * program then learns about itself. Attach returns an empty string on success and otherwise a text
 * naming the problem, which the first two tests search for the telling phrase. The later tests use
 * a TestMachine and compare paths, names and environment variables, along with returned lengths
 * and error codes.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace win;

TEST(Machine, AMissingOrInvalidRootIsNamedInTheProblem) {
    qvtest::TempDir l_dir;
    EXPECT_NE(machine::Attach(l_dir.Path() + "/none").find("is not a folder"), std::string::npos);
    EXPECT_NE(machine::Attach(l_dir.Path()).find("has no machine.ini"), std::string::npos);
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so
    // Attach reads it complete. Opening it again below replaces the old contents.
    std::ofstream(l_dir.Path() + "/machine.ini") << "[Drives]\nC=floppy\n";
    EXPECT_NE(machine::Attach(l_dir.Path()).find("unknown type 'floppy'"), std::string::npos);
    std::ofstream(l_dir.Path() + "/machine.ini") << "[Drives]\nCD=fixed\n";
    EXPECT_NE(machine::Attach(l_dir.Path()).find("not a drive letter"), std::string::npos);
    EXPECT_FALSE(machine::IsAttached());
}

TEST(Machine, TheProgramPathAndCurrentFolderMustBeFullPaths) {
    // Relative paths resolve against the current folder, so a relative one would never end.
    struct IniCase {
        const char* machine; // the [Machine] lines
        const char* problem; // empty when the root attaches
    };
    const IniCase kCases[] = {
        {"ProgramPath=C:Quovane.exe\n", "ProgramPath must be a full Windows path"},
        {"ProgramPath=Quovane.exe\n", "ProgramPath must be a full Windows path"},
        {"CurrentDirectory=Data\n", "CurrentDirectory must be a full Windows path"},
        {"CurrentDirectory=C:Data\n", "CurrentDirectory must be a full Windows path"},
        {"CurrentDirectory=\\Data\n", "CurrentDirectory must be a full Windows path"},
        {"CurrentDirectory=\\\\.\\C:\\Data\n", "CurrentDirectory must be a full Windows path"},
        {"CurrentDirectory=c:/Data\n", ""},
        {"CurrentDirectory=\\\\?\\C:\\Data\n", ""},
        {"ProgramPath=D:/App/Run.exe\n", ""},
    };
    for (const auto& l_c : kCases) {
        qvtest::TempDir l_dir;
        std::ofstream(l_dir.Path() + "/machine.ini") << "[Drives]\nC=fixed\nD=fixed\n[Machine]\n"
                                                     << l_c.machine;
        const std::string l_strProblem = machine::Attach(l_dir.Path());
        if (*l_c.problem) {
            EXPECT_NE(l_strProblem.find(l_c.problem), std::string::npos)
                << l_c.machine << ": " << l_strProblem;
            EXPECT_FALSE(machine::IsAttached()) << l_c.machine;
            continue;
        }
        ASSERT_EQ(l_strProblem, "") << l_c.machine;
        wchar_t l_sz[MAX_PATH];
        EXPECT_GT(GetFullPathName(L"x.txt", MAX_PATH, l_sz, nullptr), 0u) << l_c.machine;
        // For C:\x.txt the two characters after the letter are ":\", which shows that the relative
        // name became a full drive path.
        EXPECT_EQ(std::wstring(l_sz).substr(1, 2), L":\\") << l_c.machine;
        // Detached by hand, as no TestMachine does it here; the next case must begin unattached.
        machine::Detach();
    }
}

TEST(Machine, TheProgramKnowsItsPathWindowsFolderAndName) {
    qvtest::TestMachine l_machine;
    wchar_t l_sz[MAX_PATH];
    EXPECT_EQ(GetModuleFileName(nullptr, l_sz, MAX_PATH), 22u);
    EXPECT_STREQ(l_sz, L"C:\\Quovane\\Quovane.exe");
    // A short buffer is filled with the cut name, as Windows does.
    EXPECT_EQ(GetModuleFileName(nullptr, l_sz, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Five characters of room hold four of the name and the NUL, yet the call returns 5, the
    // buffer's size.
    EXPECT_STREQ(l_sz, L"C:\\Q");
    EXPECT_EQ(GetWindowsDirectory(l_sz, MAX_PATH), 10u);
    EXPECT_STREQ(l_sz, L"C:\\Windows");
    DWORD l_n = MAX_PATH;
    ASSERT_TRUE(GetComputerName(l_sz, &l_n));
    EXPECT_EQ(l_n, 6u);
    EXPECT_STREQ(l_sz, L"QVTEST");
}

TEST(Environment, UnsetIsToldApartFromEmpty) {
    qvtest::TestMachine l_machine("[Environment]\nCOMPUTER_INI=\n");
    // Filled beforehand, so the empty string found later must come from the call.
    wchar_t l_sz[64] = L"x";
    // Both an empty and an unset variable return 0, so only the last error tells them apart; 99
    // proves that the call resets it.
    SetLastError(99);
    EXPECT_EQ(GetEnvironmentVariable(L"computer_ini", l_sz, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_STREQ(l_sz, L"");
    EXPECT_EQ(GetEnvironmentVariable(L"QVN_INI", l_sz, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    EXPECT_EQ(GetEnvironmentVariable(L"Temp", l_sz, 64), 7u);
    EXPECT_STREQ(l_sz, L"C:\\Temp");
    EXPECT_EQ(GetEnvironmentVariable(L"TEMP", l_sz, 3), 8u); // size needed, with the NUL

    ASSERT_TRUE(SetEnvironmentVariable(L"QVN_INI", L"D:\\x.ini"));
    EXPECT_EQ(env::Get(L"qvn_ini").value_or(L"?"), L"D:\\x.ini");
    ASSERT_TRUE(SetEnvironmentVariable(L"QVN_INI", nullptr));
    EXPECT_FALSE(env::Get(L"QVN_INI").has_value());
    // An unknown name stays as written, percent signs included.
    EXPECT_EQ(env::Expand(L"%TEMP%\\a;%NOPE%;%windir%"), L"C:\\Temp\\a;%NOPE%;C:\\Windows");
}
