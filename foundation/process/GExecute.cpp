/*
 * Starts a child process and follows it through its process handle, which stays open after the
 * program ends until the next launch or the destructor. Run joins the previous watchdog, launches,
 * and starts a new one on Callback. The watchdog and outside callers both poll IsRunning, and
 * whichever first sees the end records the exit code through NoteEnd. The handles, command line
 * and exit code are shared under m_processMutex, while the status flags are atomics.
 */
#include "foundation/process/GExecute.h"

#include "foundation/log/Log.h"
#include "foundation/util/Paths.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/process/Process.h"
#include "win/process/ScriptHosts.h"
#include "win/process/Wait.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

namespace activity {

namespace {

constexpr win::DWORD kPollMs = 100;
// Bounds the wait after a time-out. A check can wait 100 ms in IsRunning and sleeps another 100
// ms, so 30 of them take about 6 seconds.
constexpr int kEndChecksAfterTimeout = 30;

std::wstring Trimmed(const std::wstring& p_str) {
    size_t l_nStart = p_str.find_first_not_of(L" \t");
    if (l_nStart == std::wstring::npos) return L"";
    size_t l_nEnd = p_str.find_last_not_of(L" \t");
    return p_str.substr(l_nStart, l_nEnd - l_nStart + 1);
}

// Drops every quote, inner ones too, because Launch puts its own pair around the path. Trimming
// comes last, so blanks that stood inside the quotes go as well.
std::wstring WithoutQuotes(std::wstring p_str) {
    std::wstring l_strResult;
    for (wchar_t l_c : p_str)
        if (l_c != L'"') l_strResult += l_c;
    return Trimmed(l_strResult);
}

} // namespace

GExecute::GExecute() = default;

GExecute::~GExecute() {
    // The order matters: the stop flag and the end of the program let the watchdog leave its loop,
    // and the handles are closed only after the join because the watchdog still waits on them.
    m_bStop = true;
    Cancel();
    StopAndJoinThreads();
    ReleaseProcess();
}

void GExecute::SetProgram(const std::wstring& p_strProgram) {
    m_strProgram = p_strProgram;
}

void GExecute::SetArguments(const std::wstring& p_strArguments) {
    m_strArguments = p_strArguments;
}

void GExecute::SetTimeout(int p_nSeconds) {
    m_nTimeout = p_nSeconds;
}

int GExecute::GetTimeout() const {
    return m_nTimeout;
}

int GExecute::GetErrorCode() const {
    return m_nErrorCode;
}

std::optional<win::DWORD> GExecute::GetExitCode() const {
    std::lock_guard<std::mutex> l_lock(m_processMutex);
    return m_exitCode;
}

std::wstring GExecute::GetCommandLine() const {
    std::lock_guard<std::mutex> l_lock(m_processMutex);
    return m_strCommandLine;
}

void GExecute::Run() {
    m_bCanceled = false;
    m_bFailed = false;
    m_nErrorCode = kErrorNone;
    // Asked before the join below, which would otherwise block until the running program ends.
    if (IsRunning()) {
        m_nErrorCode = kErrorAlreadyRunning;
        m_bFailed = true;
        return;
    }
    // The watchdog of an earlier run sees its program gone and ends within one poll; it must
    // be gone before the next launch, which it would take for its own program.
    JoinThreads();
    Launch();
    m_bLaunching = false;
}

void GExecute::Launch() {
    // Makes IsRunning answer true while no process handle exists yet, so a caller polling from
    // another thread does not take the launch for an ended program. Run clears it on every
    // outcome.
    m_bLaunching = true;
    m_bCreated = false;
    std::wstring l_strProgram = WithoutQuotes(m_strProgram);
    if (l_strProgram.empty() || !PathExists(l_strProgram)) {
        m_bFailed = true;
        m_nErrorCode = kErrorProgramMissing;
        return;
    }
    ReleaseProcess();

    // Quoted, so that a path with blanks is not cut at its first blank.
    std::wstring l_strCommandLine = L"\"" + l_strProgram + L"\"";
    // Scripts need their host in front: C:\My Tools\a.vbs with the argument /q becomes WScript.exe
    // "C:\My Tools\a.vbs" /q.
    if (win::text::EqualNoCase(win::proc::ExtensionOf(l_strProgram), L".vbs"))
        l_strCommandLine = L"WScript.exe " + l_strCommandLine;
    if (!m_strArguments.empty()) l_strCommandLine += L" " + m_strArguments;

    win::STARTUPINFO l_si;
    win::PROCESS_INFORMATION l_pi;
    // CreateProcess may write into the command line it is given, so it gets a copy and
    // l_strCommandLine stays intact for the log and GetCommandLine.
    std::wstring l_strLine = l_strCommandLine;
    bool l_bCreated =
        win::CreateProcess(nullptr, &l_strLine[0], nullptr, nullptr, win::TRUE,
                           win::NORMAL_PRIORITY_CLASS, nullptr, nullptr, &l_si, &l_pi) != 0;
    {
        // Changed in one locked step, so that no reader gets the new command line together with
        // the exit code of the previous program.
        std::lock_guard<std::mutex> l_lock(m_processMutex);
        m_strCommandLine = l_strCommandLine;
        m_exitCode.reset();
        if (l_bCreated) {
            m_hProcess = l_pi.hProcess;
            m_hThread = l_pi.hThread;
        }
    }
    if (!l_bCreated) {
        win::DWORD l_dwError = win::GetLastError();
        QV_LOG_ERROR(L"Cannot start " + l_strCommandLine + L": error " +
                     std::to_wstring(l_dwError));
        m_bFailed = true;
        m_nErrorCode = kErrorCreateFailed;
        return;
    }
    // Set only for a process that exists; IsFinished requires it, so a failed launch never counts
    // as finished.
    m_bCreated = true;
    m_bStop = false;
    StartThread();
}

void GExecute::Cancel() {
    // Held from the end of the program until the flag is set: a caller that has seen the
    // program gone must not find it not yet canceled (and so finished) in between.
    std::lock_guard<std::mutex> l_lock(m_cancelMutex);
    win::HANDLE l_hProcess = ProcessHandle();
    if (!l_hProcess) return;
    // When the call fails the flag stays unset, and a program that had already ended by itself
    // still counts as finished.
    if (win::TerminateProcess(l_hProcess, 0)) {
        m_bCanceled = true;
        m_bLaunching = false;
    }
}

bool GExecute::IsRunning() {
    if (m_bLaunching) return true;
    // The lock is held only to copy the handle, so the wait below does not hold up other users of
    // m_processMutex.
    win::HANDLE l_hProcess = ProcessHandle();
    if (!l_hProcess) return false;
    // A handle released meanwhile fails the wait: then nothing runs any more either.
    if (win::WaitForSingleObject(l_hProcess, kPollMs) == win::WAIT_TIMEOUT) return true;
    NoteEnd();
    return false;
}

bool GExecute::IsFinished() {
    // IsRunning has to come first: once the program is seen gone, IsCanceled waits on
    // m_cancelMutex until a Cancel under way has set its flag.
    return !IsRunning() && !IsCanceled() && m_bCreated;
}

bool GExecute::IsCanceled() {
    std::lock_guard<std::mutex> l_lock(m_cancelMutex);
    return m_bCanceled;
}

bool GExecute::ErrorOccured() {
    return m_bFailed;
}

void GExecute::Callback() {
    std::lock_guard<std::mutex> l_lock(m_watchdogMutex);
    auto l_pClock = win::CurrentClock();
    // Read once, so a SetTimeout during the run takes effect with the next one. With 30 seconds
    // and a tick count of 5000 the deadline is 35000.
    const int l_nTimeout = m_nTimeout;
    const win::ULONGLONG l_nDeadline =
        l_pClock->TickMs() + static_cast<win::ULONGLONG>(l_nTimeout) * 1000u;
    for (;;) {
        if (m_bStop) return;
        if (l_nTimeout != 0 && l_pClock->TickMs() >= l_nDeadline) break;
        if (!IsRunning()) return;
        win::Sleep(kPollMs);
    }
    // Both are set before the program is ended, so a caller that sees it gone already finds the
    // time-out error.
    m_nErrorCode = kErrorTimeout;
    m_bFailed = true;
    Cancel();
    // Ending a process may take a moment; these polls also let NoteEnd record the exit code.
    for (int l_n = 0; l_n < kEndChecksAfterTimeout && IsRunning(); ++l_n) win::Sleep(kPollMs);
}

void GExecute::NoteEnd() {
    std::lock_guard<std::mutex> l_lock(m_processMutex);
    // The watchdog and a caller can both get here for the same end; the stored code makes the
    // second one return, so the log gets one line.
    if (!m_hProcess || m_exitCode) return;
    win::DWORD l_dwCode = 0;
    if (!win::GetExitCodeProcess(m_hProcess, &l_dwCode)) return;
    m_exitCode = l_dwCode;
    // Installers are judged by this: it goes to the log whatever the level.
    QV_LOG_MESSAGE(0, m_strCommandLine + L" ended with exit code " + std::to_wstring(l_dwCode));
}

void GExecute::ReleaseProcess() {
    std::lock_guard<std::mutex> l_lock(m_processMutex);
    if (m_hThread) win::CloseHandle(m_hThread);
    if (m_hProcess) win::CloseHandle(m_hProcess);
    // Cleared so that a second call closes nothing and IsRunning sees no program.
    m_hThread = nullptr;
    m_hProcess = nullptr;
}

win::HANDLE GExecute::ProcessHandle() const {
    std::lock_guard<std::mutex> l_lock(m_processMutex);
    return m_hProcess;
}

} // namespace activity
