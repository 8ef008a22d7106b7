/*
 * Starts small shell scripts as programs on a test machine and follows GExecute through start,
 * end, cancel and time-out. A test sets the program and its options, calls Run, which returns
 * while the program may still run, and polls IsRunning before it reads the final result. Where a
 * program must be caught alive, its script writes a process id to a file and the test waits for
 * that file first. The time-out tests exchange the clock and put the old one back, so ten minutes
 * pass without a real wait.
 */
#include "foundation/process/GExecute.h"

#include "foundation/util/PumpMessages.h"
#include "tests/support/HostProcesses.h"
#include "tests/support/TestMachine.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using activity::GExecute;
using qvtest::HostProcessGone;
using qvtest::WaitUntil;

namespace {

const char kScriptHosts[] = "[ScriptHosts]\nvbs=/bin/sh\n";

// The callers' wait: poll, sleeping 100 ms and pumping messages between polls.
void WaitWhileRunning(GExecute& p_execute) {
    while (p_execute.IsRunning()) {
        win::Sleep(100);
        PumpMessages();
    }
}

// The pid a script wrote into the file, once it is there.
std::string PidFrom(const qvtest::TestMachine& p_machine, const std::wstring& p_strFile) {
    std::string l_strPid;
    WaitUntil([&] {
        if (!p_machine.Exists(p_strFile)) return false;
        l_strPid = p_machine.ReadFile(p_strFile);
        // The newline shows that the whole number has been written: "47" may be the start of
        // "4711", so the wait goes on until "4711\n" is there. The newline is then cut off.
        return !l_strPid.empty() && l_strPid.back() == '\n';
    });
    if (!l_strPid.empty()) l_strPid.pop_back();
    return l_strPid;
}

// Real time until opened, then a fake clock's: a long time-out passes at once, but only once
// the test has seen what the program started.
class GatedClock : public win::Clock {
public:
    // Both readings come from the fake clock even while the gate is closed. A time-out measured
    // with them makes no progress until Open, since closed sleeps take real time and leave the
    // fake clock where it is.
    std::chrono::system_clock::time_point Now() override { return m_fake.Now(); }
    win::ULONGLONG TickMs() override { return m_fake.TickMs(); }
    void SleepMs(win::DWORD p_nMs) override {
        if (m_bOpen)
            m_fake.SleepMs(p_nMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Open() { m_bOpen = true; }

private:
    // Atomic because the test's thread opens the gate while another thread may be inside SleepMs.
    std::atomic<bool> m_bOpen{false};
    win::FakeClock m_fake;
};

} // namespace

TEST(GExecute, AProgramThatEndsIsFinishedAndItsExitCodeKept) {
    qvtest::TestMachine l_machine;
    // The script stays in its loop until a file named "go" appears, so the check that it runs
    // cannot come too late, however slow the test is.
    l_machine.WriteFile(L"C:\\Program Files\\Vendor\\setup.exe",
                        "#!/bin/sh\necho \"$@\" > args.txt\n"
                        "while [ ! -e go ]; do sleep 0.01; done\nexit 3\n");
    GExecute l_execute;
    // The blanks at both ends must be trimmed and the path quoted, because it has a space inside;
    // the expected command line below shows both.
    l_execute.SetProgram(L"  C:\\Program Files\\Vendor\\setup.exe ");
    l_execute.SetArguments(L"/S /D=1");
    l_execute.SetTimeout(0); // as long as it takes
    l_execute.Run();
    EXPECT_TRUE(l_execute.IsRunning()); // it runs until the test lets it end
    // The script uses bare file names, and they resolve in C:\Quovane, the directory the program
    // is started in. This is therefore the "go" it looks for, and args.txt turns up in the same
    // place.
    l_machine.WriteFile(L"C:\\Quovane\\go", "");
    WaitWhileRunning(l_execute);
    EXPECT_TRUE(l_execute.IsFinished());
    EXPECT_FALSE(l_execute.ErrorOccured());
    EXPECT_FALSE(l_execute.IsCanceled());
    EXPECT_EQ(l_execute.GetErrorCode(), GExecute::kErrorNone);
    EXPECT_EQ(l_execute.GetExitCode(), std::optional<win::DWORD>(3));
    EXPECT_EQ(l_execute.GetCommandLine(), L"\"C:\\Program Files\\Vendor\\setup.exe\" /S /D=1");
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Quovane\\args.txt"), "/S /D=1\n");
}

TEST(GExecute, AVbsScriptRunsThroughTheScriptHostWithItsPathQuoted) {
    qvtest::TestMachine l_machine(kScriptHosts);
    // The configured host for vbs is /bin/sh, so the script's content is shell code in spite of
    // its name. The upper-case extension must still be recognised. The arguments arrive unquoted
    // as two words, $1 "restore" and $2 "now", and $0 is the script's full path, so "out" lands
    // beside it.
    l_machine.WriteFile(L"C:\\Type Plate\\Read.VBS",
                        "echo \"$1 $2\" > \"$(dirname \"$0\")/out\"\n");
    GExecute l_execute;
    l_execute.SetProgram(L"C:\\Type Plate\\Read.VBS");
    l_execute.SetArguments(L"restore now");
    l_execute.SetTimeout(300);
    l_execute.Run();
    WaitWhileRunning(l_execute);
    EXPECT_TRUE(l_execute.IsFinished());
    EXPECT_EQ(l_execute.GetCommandLine(), L"WScript.exe \"C:\\Type Plate\\Read.VBS\" restore now");
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Type Plate\\out"), "restore now\n");
}

TEST(GExecute, StartFailuresGiveTheirErrorCodesWithoutAProcess) {
    qvtest::TestMachine l_machine; // no script host configured
    l_machine.WriteFile(L"C:\\Data\\notes.exe", "plain text\n");
    l_machine.WriteFile(L"C:\\Data\\x.vbs", "exit 0\n");
    l_machine.WriteFile(L"C:\\Data\\x.vbs.txt", "");
    struct Case {
        const wchar_t* program;
        int nError;
    };
    // An empty, blank or absent path counts as a missing program. A file that exists but cannot be
    // started gives the other code.
    const Case l_cases[] = {
        {L"", GExecute::kErrorProgramMissing},
        {L"   ", GExecute::kErrorProgramMissing},
        {L"C:\\Data\\missing.exe", GExecute::kErrorProgramMissing},
        {L"C:\\Data\\notes.exe", GExecute::kErrorCreateFailed},
        {L"C:\\Data\\x.vbs", GExecute::kErrorCreateFailed},     // no script host
        {L"C:\\Data\\x.vbs.txt", GExecute::kErrorCreateFailed}, // not a script: not a program
    };
    for (const auto& c : l_cases) {
        // A new object for each case, so that no error code is carried over from the case before.
        GExecute l_execute;
        l_execute.SetProgram(c.program);
        l_execute.Run();
        EXPECT_FALSE(l_execute.IsRunning()) << c.program;
        EXPECT_TRUE(l_execute.ErrorOccured()) << c.program;
        EXPECT_EQ(l_execute.GetErrorCode(), c.nError) << c.program;
        EXPECT_FALSE(l_execute.IsFinished()) << c.program;
        EXPECT_FALSE(l_execute.GetExitCode()) << c.program;
    }
    GExecute l_execute;
    l_execute.SetProgram(L"C:\\Data\\x.vbs.txt");
    l_execute.Run();
    // The command line can be read even after a failed start. A script's would begin with
    // WScript.exe, so the leading quote shows that the file was taken for a plain program.
    EXPECT_EQ(l_execute.GetCommandLine().front(), L'"'); // ".vbs" inside a name is no script
}

TEST(GExecute, ASecondRunWhileTheProgramRunsFailsAndLeavesItAlone) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Tools\\long.exe", "#!/bin/sh\necho $$ > long.pid\nsleep 60\n");
    GExecute l_execute;
    l_execute.SetProgram(L"C:\\Tools\\long.exe");
    l_execute.Run();
    // Waiting for the process id makes sure that the second Run meets a program that has really
    // started.
    std::string l_strPid = PidFrom(l_machine, L"C:\\Quovane\\long.pid");
    ASSERT_FALSE(l_strPid.empty());
    l_execute.Run();
    EXPECT_EQ(l_execute.GetErrorCode(), GExecute::kErrorAlreadyRunning);
    EXPECT_TRUE(l_execute.ErrorOccured());
    EXPECT_TRUE(l_execute.IsRunning());
    EXPECT_FALSE(HostProcessGone(l_strPid));
    // A cancel ends it.
    l_execute.Cancel();
    EXPECT_TRUE(l_execute.IsCanceled());
    // The end is asynchronous, as TerminateProcess's is: it comes soon, not within one poll.
    EXPECT_TRUE(WaitUntil([&] { return !l_execute.IsRunning(); }));
    EXPECT_FALSE(l_execute.IsFinished());
    EXPECT_TRUE(WaitUntil([&] { return HostProcessGone(l_strPid); }));
    // A canceled program still has an exit code, and it is 0. Success must therefore be read from
    // IsFinished, which stays false here, and not from the code.
    EXPECT_EQ(l_execute.GetExitCode(), std::optional<win::DWORD>(0));
}

TEST(GExecute, ATimeOutEndsTheProgramAndWhatItStarted) {
    qvtest::TestMachine l_machine;
    // $! is the id of the background sleep, a process that the script starts and GExecute does
    // not. Its end shows that the time-out reaches the program's children too.
    l_machine.WriteFile(L"C:\\Setup\\setup.exe", "#!/bin/sh\n"
                                                 "sleep 60 &\n"
                                                 "echo $! > grandchild.pid\n"
                                                 "sleep 60\n");
    auto l_pClock = std::make_shared<GatedClock>();
    auto l_pOld = win::SetClock(l_pClock);
    GExecute l_execute;
    l_execute.SetProgram(L"C:\\Setup\\setup.exe");
    l_execute.SetTimeout(600);
    l_execute.Run();
    std::string l_strGrandchild = PidFrom(l_machine, L"C:\\Quovane\\grandchild.pid");
    l_pClock->Open(); // the ten minutes pass now
    WaitWhileRunning(l_execute);
    // The old clock goes back before the ASSERT below, which leaves the test at once on failure
    // and would otherwise keep the fake clock in place for later code.
    win::SetClock(l_pOld);
    ASSERT_FALSE(l_strGrandchild.empty());
    EXPECT_EQ(l_execute.GetErrorCode(), GExecute::kErrorTimeout);
    EXPECT_TRUE(l_execute.ErrorOccured());
    EXPECT_TRUE(l_execute.IsCanceled());
    EXPECT_FALSE(l_execute.IsFinished());
    // The time-out is set in seconds and the clock counts milliseconds: 600 * 1000 = 600000.
    EXPECT_GE(l_pClock->TickMs(), 600000u);
    EXPECT_TRUE(WaitUntil([&] { return HostProcessGone(l_strGrandchild); }));
}

TEST(GExecute, ALongTimeOutPassesAtOnceOnAFakeClock) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Tools\\hang.exe", "#!/bin/sh\nsleep 60\n");
    auto l_pClock = std::make_shared<win::FakeClock>();
    auto l_pOld = win::SetClock(l_pClock);
    {
        // The inner block destroys the object before the old clock is put back, so its whole life
        // is spent on the fake clock.
        GExecute l_execute;
        l_execute.SetProgram(L"C:\\Tools\\hang.exe");
        l_execute.SetTimeout(600);
        l_execute.Run();
        WaitWhileRunning(l_execute);
        EXPECT_EQ(l_execute.GetErrorCode(), GExecute::kErrorTimeout);
        EXPECT_TRUE(l_execute.IsCanceled());
    }
    EXPECT_GE(l_pClock->TickMs(), 600000u);
    win::SetClock(l_pOld);
}

TEST(GExecute, DestroyingTheObjectWhileItsProgramRunsEndsTheProgram) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Tools\\long.exe", "#!/bin/sh\necho $$ > long.pid\nsleep 60\n");
    auto l_pExecute = std::make_unique<GExecute>();
    l_pExecute->SetProgram(L"C:\\Tools\\long.exe");
    l_pExecute->SetTimeout(600);
    l_pExecute->Run();
    std::string l_strPid = PidFrom(l_machine, L"C:\\Quovane\\long.pid");
    ASSERT_FALSE(l_strPid.empty());
    EXPECT_TRUE(l_pExecute->IsThreadRunning());
    // The unique_ptr lets the test destroy the object at a chosen moment, here while the script is
    // in its sleep of 60 seconds.
    l_pExecute.reset();
    EXPECT_TRUE(WaitUntil([&] { return HostProcessGone(l_strPid); }));
}

TEST(GExecute, OneObjectRunsOneProgramAfterAnother) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Tools\\one.exe", "#!/bin/sh\nexit 1\n");
    l_machine.WriteFile(L"C:\\Tools\\two.exe", "#!/bin/sh\nexit 2\n");
    GExecute l_execute;
    // The two exit codes differ, so a result left over from the first run would be noticed in the
    // second.
    for (const auto& [l_strProgram, l_dwCode] :
         {std::pair<std::wstring, win::DWORD>{L"C:\\Tools\\one.exe", 1},
          {L"C:\\Tools\\two.exe", 2}}) {
        l_execute.SetProgram(l_strProgram);
        l_execute.Run();
        WaitWhileRunning(l_execute);
        EXPECT_TRUE(l_execute.IsFinished());
        EXPECT_EQ(l_execute.GetExitCode(), std::optional<win::DWORD>(l_dwCode));
    }
}
