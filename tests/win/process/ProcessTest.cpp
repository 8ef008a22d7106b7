#include "win/process/Process.h"

#include "tests/support/HostProcesses.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/machine/PathMap.h"
#include "win/process/Wait.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace win;
using qvtest::HostProcessGone;
using qvtest::WaitUntil;

namespace {

const char kScriptHosts[] = "[ScriptHosts]\n.vbs=/bin/sh\n";

// Runs the command line and waits for its end; the exit code, or the Win32 error of the start
// as a negative number.
long long RunToEnd(const std::wstring& p_strCommandLine, const wchar_t* p_pszFolder = nullptr) {
    std::wstring l_strLine = p_strCommandLine;
    STARTUPINFO l_si;
    PROCESS_INFORMATION l_pi;
    if (!CreateProcess(nullptr, &l_strLine[0], nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                       nullptr, p_pszFolder, &l_si, &l_pi))
        return -static_cast<long long>(GetLastError());
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(l_pi.hThread, 0), WAIT_OBJECT_0);
    DWORD l_dwCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(l_pi.hProcess, &l_dwCode));
    CloseHandle(l_pi.hThread);
    CloseHandle(l_pi.hProcess);
    return l_dwCode;
}

} // namespace

TEST(Process, AScriptRunsWithItsArgumentsFolderAndEnvironmentAndGivesItsExitCode) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Tools\\report.exe",
                        "#!/bin/sh\n"
                        "printf '%s|%s|%s|%s|%s\\n' \"$1\" \"$2\" \"$TEMP\" \"$(pwd)\" "
                        "\"$QUOVANE_MACHINE\" > out.txt\n"
                        "exit 7\n");
    l_machine.MakeDir(L"D:\\Work");
    EXPECT_EQ(RunToEnd(L"C:\\Tools\\report \"two words\" x\\\"y", L"D:\\Work"), 7);
    std::string l_strOut = l_machine.ReadFile(L"D:\\Work\\out.txt");
    EXPECT_EQ(l_strOut, "two words|x\"y|C:\\Temp|" + l_machine.HostPath(L"D:\\Work") + "|" +
                            l_machine.Root() + "\n");
}

TEST(Process, TheProgramIsTheFirstElementOfTheLineSoAPathWithBlanksMustBeQuoted) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Program Files\\Vendor\\setup.exe", "#!/bin/sh\nexit 3\n");
    EXPECT_EQ(RunToEnd(L"C:\\Program Files\\Vendor\\setup.exe /S"),
              -static_cast<long long>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RunToEnd(L"\"C:\\Program Files\\Vendor\\setup.exe\" /S"), 3);
    // With the program given apart, the line only carries the arguments.
    std::wstring l_strLine = L"setup /S";
    STARTUPINFO l_si;
    PROCESS_INFORMATION l_pi;
    ASSERT_TRUE(CreateProcess(L"C:\\Program Files\\Vendor\\setup.exe", &l_strLine[0], nullptr,
                              nullptr, FALSE, 0, nullptr, nullptr, &l_si, &l_pi));
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(l_pi.hThread);
    CloseHandle(l_pi.hProcess);
}

TEST(Process, AVbsScriptRunsThroughTheScriptHostThatMachineIniNames) {
    qvtest::TestMachine l_machine(kScriptHosts);
    l_machine.WriteFile(L"C:\\Scripts\\Type Plate.VBS", "echo \"$1\" > \"$(dirname \"$0\")/ran\"\n"
                                                        "exit 4\n");
    EXPECT_EQ(RunToEnd(L"WScript.exe //B \"C:\\Scripts\\Type Plate.VBS\" restore"), 4);
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Scripts\\ran"), "restore\n");
    EXPECT_EQ(RunToEnd(L"\"C:\\Scripts\\Type Plate.VBS\" direct"), 4);
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Scripts\\ran"), "direct\n");
    EXPECT_EQ(RunToEnd(L"WScript.exe \"C:\\Scripts\\missing.vbs\""),
              -static_cast<long long>(ERROR_FILE_NOT_FOUND));
}

TEST(Process, AScriptWithoutAConfiguredHostIsAnError) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Scripts\\x.vbs", "exit 0\n");
    EXPECT_EQ(RunToEnd(L"WScript.exe \"C:\\Scripts\\x.vbs\""),
              -static_cast<long long>(ERROR_NO_ASSOCIATION));
}

TEST(Process, StartErrorsCarryTheirWindowsCodes) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Tools\\data.exe", "not a program\n");
    l_machine.WriteFile(L"C:\\Tools\\ok.exe", "#!/bin/sh\nexit 0\n");
    l_machine.MakeDir(L"C:\\Tools\\sub.exe");
    struct Case {
        const wchar_t* line;
        const wchar_t* folder;
        DWORD dwError;
    };
    const Case l_cases[] = {
        {L"C:\\Tools\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
        {L"C:\\Nowhere\\missing.exe", nullptr, ERROR_PATH_NOT_FOUND},
        {L"C:\\Tools", nullptr, ERROR_FILE_NOT_FOUND}, // "C:\Tools.exe"
        {L"C:\\Tools\\data.exe", nullptr, ERROR_BAD_EXE_FORMAT},
        {L"C:\\Tools\\sub", nullptr, ERROR_ACCESS_DENIED}, // a folder "sub.exe"
        {L"Q:\\x.exe", nullptr, ERROR_PATH_NOT_FOUND},
        {L"C:\\Tools\\ok.exe", L"C:\\Nowhere", ERROR_DIRECTORY},
    };
    for (const auto& c : l_cases)
        EXPECT_EQ(RunToEnd(c.line, c.folder), -static_cast<long long>(c.dwError)) << c.line;
    EXPECT_EQ(RunToEnd(L"C:\\Tools\\ok.exe", L"C:\\Tools"), 0);
}

TEST(Process, TerminateEndsTheProgramAndWhatItStarted) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Setup\\setup.exe", "#!/bin/sh\n"
                                                 "sleep 60 &\n"
                                                 "echo $! > grandchild.pid\n"
                                                 "sleep 60\n");
    std::wstring l_strLine = L"C:\\Setup\\setup.exe";
    STARTUPINFO l_si;
    PROCESS_INFORMATION l_pi;
    ASSERT_TRUE(CreateProcess(nullptr, &l_strLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                              L"C:\\Setup", &l_si, &l_pi));
    ASSERT_TRUE(WaitUntil([&] { return l_machine.Exists(L"C:\\Setup\\grandchild.pid"); }));
    std::string l_strPid;
    ASSERT_TRUE(WaitUntil([&] {
        l_strPid = l_machine.ReadFile(L"C:\\Setup\\grandchild.pid");
        return !l_strPid.empty() && l_strPid.back() == '\n';
    }));
    l_strPid.pop_back();
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, 50), WAIT_TIMEOUT);
    DWORD l_dwCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(l_pi.hProcess, &l_dwCode));
    EXPECT_EQ(l_dwCode, STILL_ACTIVE);
    EXPECT_FALSE(HostProcessGone(l_strPid));

    EXPECT_TRUE(TerminateProcess(l_pi.hProcess, 5));
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(l_pi.hProcess, &l_dwCode));
    EXPECT_EQ(l_dwCode, 5u);
    EXPECT_TRUE(WaitUntil([&] { return HostProcessGone(l_strPid); }));
    EXPECT_FALSE(TerminateProcess(l_pi.hProcess, 1));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(l_pi.hThread);
    CloseHandle(l_pi.hProcess);
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Process, ATimedWaitOnAFakeClockPassesAtOnce) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Tools\\long.exe", "#!/bin/sh\nsleep 60\n");
    std::wstring l_strLine = L"C:\\Tools\\long.exe";
    STARTUPINFO l_si;
    PROCESS_INFORMATION l_pi;
    ASSERT_TRUE(CreateProcess(nullptr, &l_strLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &l_si, &l_pi));
    auto l_pClock = std::make_shared<FakeClock>();
    auto l_pOld = SetClock(l_pClock);
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, 600000), WAIT_TIMEOUT);
    EXPECT_EQ(l_pClock->SleptMs(), 600000u);
    SetClock(l_pOld);
    EXPECT_TRUE(TerminateProcess(l_pi.hProcess, 0));
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(l_pi.hThread);
    CloseHandle(l_pi.hProcess);
}
