#pragma once
// Inside the process layer: one started child as a handle object. Its end is watched through a
// pidfd, so waits need no signal handler; it is reaped by whichever wait first sees it end.

#include "win/process/Wait.h"

#include <mutex>
#include <optional>
#include <sys/types.h>

namespace win::proc {

class HostProcess : public WaitableObject {
public:
    // Takes both descriptors: the pidfd and the read end of the child's exit-code pipe.
    HostProcess(pid_t p_pid, int p_fdPid, int p_fdExitCode, DWORD p_idProcess);
    ~HostProcess() override;

    bool WaitSignalled(DWORD p_nMs) override;
    // The exit code, or nullopt while the program runs.
    std::optional<DWORD> ExitCode();
    // Kills the whole process group while the program runs; false when it had already ended.
    bool Terminate(UINT p_uExitCode);
    DWORD Id() const { return m_idProcess; }

private:
    // Under m_mutex: collects the exit status when the child has ended.
    void ReapLocked();
    // The code the child wrote to its exit-code descriptor, when it wrote one.
    std::optional<DWORD> ReadWrittenCode();

    const pid_t m_pid; // also the id of its process group
    const int m_fdPid;
    const int m_fdExitCode;
    const DWORD m_idProcess;
    std::mutex m_mutex;
    std::optional<DWORD> m_exitCode;
    std::optional<UINT> m_terminatedWith;
};

// Reaps children whose handles were closed while they still ran, so they leave no zombies.
void ReapOrphans();

} // namespace win::proc
