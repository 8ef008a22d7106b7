#pragma once
// Runs one external program or script as a child process and watches it from a worker thread,
// ending it (with everything it started) when its time-out passes. Callers poll IsRunning,
// pumping messages between polls, then look at ErrorOccured and GetErrorCode.

#include "foundation/process/GWorkerThreadAddOn.h"
#include "foundation/steps/GActivity.h"
#include "win/core/Types.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace activity {

class GExecute : public GActivity, public GWorkerThreadAddOn<GExecute> {
public:
    enum ErrorCode {
        kErrorNone = 0,
        kErrorTimeout = 1,        // the time-out passed; the program was ended
        kErrorAlreadyRunning = 3, // Run while a program of this object runs; nothing started
        kErrorProgramMissing = 4, // the program is empty or names nothing that exists
        kErrorCreateFailed = 5,   // the process could not be created
    };

    GExecute();
    // Ends a program that still runs and waits for the watchdog.
    ~GExecute() override;

    // The program or script; blanks around it and enclosing quotes are dropped.
    void SetProgram(const std::wstring& p_strProgram);
    // Appended after one blank when not empty.
    void SetArguments(const std::wstring& p_strArguments);
    // Seconds; 0: no time-out.
    void SetTimeout(int p_nSeconds);
    int GetTimeout() const;
    int GetErrorCode() const;
    // The program's exit code once it has ended (0 when it was ended by Cancel or the time-out);
    // nullopt before, and when it never started.
    std::optional<win::DWORD> GetExitCode() const;
    // The command line of the last start.
    std::wstring GetCommandLine() const;

    // Starts the program and returns at once.
    void Run() override;
    // Ends the program; canceled when that succeeded.
    void Cancel() override;
    // Ended by itself: created, not running, not canceled.
    bool IsFinished() override;
    bool IsCanceled() override;
    bool ErrorOccured() override;
    // True while the launch is in progress or the program has not ended (a wait of 100 ms).
    bool IsRunning() override;

protected:
    // The watchdog.
    void Callback() override;

private:
    void Launch();
    // Notes the exit code of a program that has ended, once, in the log too.
    void NoteEnd();
    void ReleaseProcess();
    win::HANDLE ProcessHandle() const;

    std::wstring m_strProgram;
    std::wstring m_strArguments;
    std::atomic<int> m_nTimeout{0};
    std::atomic<bool> m_bCreated{false};
    std::atomic<bool> m_bCanceled{false};
    std::atomic<bool> m_bFailed{false};
    std::atomic<int> m_nErrorCode{kErrorNone};
    std::atomic<bool> m_bLaunching{false};
    std::atomic<bool> m_bStop{false};

    mutable std::mutex m_processMutex; // guards the handles, the command line and the exit code
    win::HANDLE m_hProcess = nullptr;
    win::HANDLE m_hThread = nullptr;
    std::wstring m_strCommandLine;
    std::optional<win::DWORD> m_exitCode;

    std::mutex m_watchdogMutex; // held by the watchdog for its whole run
    std::mutex m_cancelMutex;   // held across ending the program and setting m_bCanceled
};

} // namespace activity
