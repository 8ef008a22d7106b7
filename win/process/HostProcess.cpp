/*
 * Follows one child process from its start to its exit code. WaitSignalled, ExitCode and Terminate
 * all go through ReapLocked, which asks the host without blocking and settles m_exitCode once;
 * m_mutex guards that state. A child that outlives its object moves to a list shared by the whole
 * process, which ReapOrphans works through later.
 */
#include "win/process/HostProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace win::proc {

namespace {

// Allocated and never freed, like the list below, so that a HostProcess destroyed during static
// destruction still finds both.
std::mutex& OrphanMutex() {
    static auto* s_p = new std::mutex;
    return *s_p;
}
std::vector<pid_t>& Orphans() {
    static auto* s_p = new std::vector<pid_t>;
    return *s_p;
}

} // namespace

HostProcess::HostProcess(pid_t p_pid, int p_fdPid, int p_fdExitCode, DWORD p_idProcess)
    : m_pid(p_pid), m_fdPid(p_fdPid), m_fdExitCode(p_fdExitCode), m_idProcess(p_idProcess) {}

HostProcess::~HostProcess() {
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        ReapLocked();
        // Still running: without this entry nobody would wait for the child and it would stay a
        // zombie after its end.
        if (!m_exitCode) {
            std::lock_guard<std::mutex> l_orphanLock(OrphanMutex());
            Orphans().push_back(m_pid);
        }
    }
    ::close(m_fdPid);
    ::close(m_fdExitCode);
}

std::optional<DWORD> HostProcess::ReadWrittenCode() {
    // A few digits and a line end; a program that writes more has not written a code.
    char l_sz[32];
    ssize_t l_n;
    do {
        l_n = ::read(m_fdExitCode, l_sz, sizeof l_sz);
    } while (l_n < 0 && errno == EINTR);
    // Nothing written, a failed read and a full buffer all mean that there is no code.
    if (l_n <= 0 || static_cast<size_t>(l_n) == sizeof l_sz) return std::nullopt;
    std::string l_str(l_sz, static_cast<size_t>(l_n));
    while (!l_str.empty() && (l_str.back() == '\n' || l_str.back() == '\r' || l_str.back() == ' '))
        l_str.pop_back();
    if (l_str.empty() || l_str.size() > 10 ||
        l_str.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // At most ten digits are left, so stoull cannot throw, but ten digits can still exceed 32
    // bits.
    unsigned long long l_nCode = std::stoull(l_str);
    if (l_nCode > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<DWORD>(l_nCode);
}

void HostProcess::ReapLocked() {
    // A settled code is final. The host may give a reaped pid to another process, so it must not
    // be waited for again.
    if (m_exitCode) return;
    int l_nStatus = 0;
    pid_t l_pid;
    do {
        l_pid = ::waitpid(m_pid, &l_nStatus, WNOHANG);
    } while (l_pid < 0 && errno == EINTR);
    if (l_pid == 0) return;
    if (l_pid < 0) {
        // Someone else reaped it (a host-wide wait): it has ended, how is not known.
        m_exitCode = m_terminatedWith ? *m_terminatedWith : 1u;
        return;
    }
    // The host keeps only the low 8 bits of an exit status: 1000 would come back as 232. A code
    // that the child wrote itself therefore goes first.
    if (WIFEXITED(l_nStatus))
        m_exitCode = ReadWrittenCode().value_or(static_cast<DWORD>(WEXITSTATUS(l_nStatus)));
    else if (WIFSIGNALED(l_nStatus) && m_terminatedWith && WTERMSIG(l_nStatus) == SIGKILL)
        m_exitCode = *m_terminatedWith;
    else if (WIFSIGNALED(l_nStatus))
        m_exitCode = 128u + static_cast<DWORD>(WTERMSIG(l_nStatus));
    else
        m_exitCode = 1u;
}

bool HostProcess::WaitSignalled(DWORD p_nMs) {
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        ReapLocked();
        if (m_exitCode) return true;
    }
    if (p_nMs == 0) return false;
    // The pidfd becomes readable when the child ends; the wait itself holds no lock.
    struct pollfd l_pfd = {m_fdPid, POLLIN, 0};
    const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_nMs);
    for (;;) {
        int l_nTimeout = -1;
        if (p_nMs != INFINITE) {
            // Worked out anew in each round, so that an interrupted poll does not start the full
            // time again.
            auto l_left = std::chrono::duration_cast<std::chrono::milliseconds>(
                l_deadline - std::chrono::steady_clock::now());
            l_nTimeout = l_left.count() > 0 ? static_cast<int>(l_left.count()) : 0;
        }
        if (::poll(&l_pfd, 1, l_nTimeout) >= 0 || errno != EINTR) break;
    }
    // The answer comes from the child's state and not from poll, since another thread may have
    // reaped the child meanwhile.
    std::lock_guard<std::mutex> l_lock(m_mutex);
    ReapLocked();
    return m_exitCode.has_value();
}

std::optional<DWORD> HostProcess::ExitCode() {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    ReapLocked();
    return m_exitCode;
}

bool HostProcess::Terminate(UINT p_uExitCode) {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    ReapLocked();
    // A program that has ended is left alone, with what it left running, as on Windows.
    if (m_exitCode) return false;
    // Lets ReapLocked report this code instead of 128 + 9 for the SIGKILL. If the child still
    // exits by itself before the signal arrives, its own code stands. The negative pid below
    // addresses the whole group.
    m_terminatedWith = p_uExitCode;
    ::kill(-m_pid, SIGKILL);
    return true;
}

void ReapOrphans() {
    std::lock_guard<std::mutex> l_lock(OrphanMutex());
    auto& l_orphans = Orphans();
    for (auto l_it = l_orphans.begin(); l_it != l_orphans.end();) {
        int l_nStatus = 0;
        pid_t l_pid = ::waitpid(*l_it, &l_nStatus, WNOHANG);
        // 0 means that the child still runs, so it stays listed for a later pass.
        if (l_pid == 0)
            ++l_it;
        else
            l_it = l_orphans.erase(l_it);
    }
}

} // namespace win::proc
