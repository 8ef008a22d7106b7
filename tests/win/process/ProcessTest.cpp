/*
 * Starts real host programs through CreateProcess and checks what a Windows caller would see:
 * arguments, folder, environment, exit codes, start errors, waits and termination. Each test
 * writes small shell scripts under Windows paths of its own TestMachine and starts them there.
 * Most go through RunToEnd, which starts, waits and closes the handles; tests that need a running
 * program keep the handles and have to close them. The machine must outlive the programs it holds.
 */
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

// The shell stands in as the host for .vbs files, so the scripts in these tests are written in
// shell.
const char kScriptHosts[] = "[ScriptHosts]\n.vbs=/bin/sh\n";

// Runs the command line and waits for its end; the exit code, or the Win32 error of the start
// as a negative number.
long long RunToEnd(const std::wstring& p_strCommandLine, const wchar_t* p_pszFolder = nullptr) {
    // CreateProcess takes a writable line, so it gets a copy and not the caller's constant text.
    std::wstring l_strLine = p_strCommandLine;
    STARTUPINFO l_si;
    PROCESS_INFORMATION l_pi;
    if (!CreateProcess(nullptr, &l_strLine[0], nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                       nullptr, p_pszFolder, &l_si, &l_pi))
        return -static_cast<long long>(GetLastError());
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, INFINITE), WAIT_OBJECT_0);
    // The thread must have ended together with the process; a wait of 0 only looks and does not
    // wait.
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
    // The script writes to out.txt without a folder, so where the file appears shows the working
    // folder.
    l_machine.WriteFile(L"C:\\Tools\\report.exe",
                        "#!/bin/sh\n"
                        "printf '%s|%s|%s|%s|%s\\n' \"$1\" \"$2\" \"$TEMP\" \"$(pwd)\" "
                        "\"$QUOVANE_MACHINE\" > out.txt\n"
                        "exit 7\n");
    l_machine.MakeDir(L"D:\\Work");
    // The program is named without its extension, and .exe is added. The escaped quote arrives as
    // x"y.
    EXPECT_EQ(RunToEnd(L"C:\\Tools\\report \"two words\" x\\\"y", L"D:\\Work"), 7);
    std::string l_strOut = l_machine.ReadFile(L"D:\\Work\\out.txt");
    // TEMP keeps its Windows form, while pwd, asked by a host shell, gives the host path of
    // D:\Work.
    EXPECT_EQ(l_strOut, "two words|x\"y|C:\\Temp|" + l_machine.HostPath(L"D:\\Work") + "|" +
                            l_machine.Root() + "\n");
}

TEST(Process, TheProgramIsTheFirstElementOfTheLineSoAPathWithBlanksMustBeQuoted) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Program Files\\Vendor\\setup.exe", "#!/bin/sh\nexit 3\n");
    // The line splits at the first blank, so the program looked for is C:\Program.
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
    // The script writes "ran" beside itself, by way of $0. Its .VBS also shows that the extension
    // is matched without case.
    l_machine.WriteFile(L"C:\\Scripts\\Type Plate.VBS", "echo \"$1\" > \"$(dirname \"$0\")/ran\"\n"
                                                        "exit 4\n");
    // //B is meant for the script host and does not reach the script, whose first argument is
    // "restore".
    EXPECT_EQ(RunToEnd(L"WScript.exe //B \"C:\\Scripts\\Type Plate.VBS\" restore"), 4);
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Scripts\\ran"), "restore\n");
    EXPECT_EQ(RunToEnd(L"\"C:\\Scripts\\Type Plate.VBS\" direct"), 4);
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Scripts\\ran"), "direct\n");
    // The missing script is found out at the start, not through an exit code of the host.
    EXPECT_EQ(RunToEnd(L"WScript.exe \"C:\\Scripts\\missing.vbs\""),
              -static_cast<long long>(ERROR_FILE_NOT_FOUND));
}

// A host exit status holds only 8 bits, so 3010 would come back as 194. A program can therefore
// write its full code as text to a descriptor.
TEST(Process, AProgramGivesAFullWindowsExitCodeThroughItsExitCodeDescriptor) {
    qvtest::TestMachine l_machine(kScriptHosts);
    struct Case {
        const char* pszBody;
        long long nCode;
    };
    // The first row takes the descriptor's number from the variable, the others write to 3
    // directly. A valid code wins over the exit status, even 1603 over 1. 4294967295 is the
    // largest code; one more, a negative number or two numbers fall back to the status.
    const Case kCases[] = {
        {"echo 3010 >&\"$QUOVANE_EXIT_CODE_FD\"\nexit 0\n", 3010},
        {"printf 1603 >&3\nexit 1\n", 1603},
        {"echo 4294967295 >&3\n", 4294967295ll},
        // No code written, or none that is one: the exit status.
        {"exit 7\n", 7},
        {"echo 1603 0 >&3\nexit 4\n", 4},
        {"echo 4294967296 >&3\nexit 5\n", 5},
        {"echo -1 >&3\nexit 6\n", 6},
        // What the program started keeps the descriptor; only the program's own code counts.
        {"(sleep 0.3; echo 99 >&3) &\nexit 2\n", 2},
    };
    for (const Case& l_c : kCases) {
        l_machine.WriteFile(L"C:\\Setup\\setup.exe", std::string("#!/bin/sh\n") + l_c.pszBody);
        // The script gets the body without the "#!" line, because its host is named in the
        // machine's settings and not in the file.
        l_machine.WriteFile(L"C:\\Setup\\setup.vbs", l_c.pszBody);
        EXPECT_EQ(RunToEnd(L"C:\\Setup\\setup.exe"), l_c.nCode) << l_c.pszBody;
        EXPECT_EQ(RunToEnd(L"WScript.exe C:\\Setup\\setup.vbs"), l_c.nCode) << l_c.pszBody;
    }
}

TEST(Process, AScriptWithoutAConfiguredHostIsAnError) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Scripts\\x.vbs", "exit 0\n");
    // The script exists, but this machine names no host for .vbs, so the start itself fails.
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
    // A missing file and a missing folder give different errors. The name without an extension
    // gets .exe even where a folder of the plain name exists.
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
    // The same program starts in a folder that exists, so the ERROR_DIRECTORY above came from the
    // folder alone.
    EXPECT_EQ(RunToEnd(L"C:\\Tools\\ok.exe", L"C:\\Tools"), 0);
}

TEST(Process, TerminateEndsTheProgramAndWhatItStarted) {
    qvtest::TestMachine l_machine;
    // The script leaves a sleeping child of its own and writes that child's process number, so the
    // test can follow it after the termination.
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
    // The shell creates the file before it writes the number, so existing is not enough; the final
    // newline shows that the number is complete.
    ASSERT_TRUE(WaitUntil([&] {
        l_strPid = l_machine.ReadFile(L"C:\\Setup\\grandchild.pid");
        return !l_strPid.empty() && l_strPid.back() == '\n';
    }));
    l_strPid.pop_back();
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, 50), WAIT_TIMEOUT);
    DWORD l_dwCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(l_pi.hProcess, &l_dwCode));
    EXPECT_EQ(l_dwCode, STILL_ACTIVE);
    // Shows that the grandchild was alive before the termination; otherwise its absence later
    // would prove nothing.
    EXPECT_FALSE(HostProcessGone(l_strPid));

    EXPECT_TRUE(TerminateProcess(l_pi.hProcess, 5));
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(l_pi.hProcess, &l_dwCode));
    EXPECT_EQ(l_dwCode, 5u);
    // The handle covers only the program itself, so the end of the grandchild has to be polled
    // for.
    EXPECT_TRUE(WaitUntil([&] { return HostProcessGone(l_strPid); }));
    // A program that has ended cannot be terminated again, and its exit code stays 5.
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
    // The clock is exchanged only after the start. The wait of ten minutes then passes on the fake
    // clock, well before the real 60 seconds of the script are over.
    auto l_pOld = SetClock(l_pClock);
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, 600000), WAIT_TIMEOUT);
    EXPECT_EQ(l_pClock->SleptMs(), 600000u);
    // The old clock is back before the wait without limit, which depends on the real end of the
    // program.
    SetClock(l_pOld);
    EXPECT_TRUE(TerminateProcess(l_pi.hProcess, 0));
    EXPECT_EQ(WaitForSingleObject(l_pi.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(l_pi.hThread);
    CloseHandle(l_pi.hProcess);
}
