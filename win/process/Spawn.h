#pragma once
// Inside the process layer: starting one host program in a process group of its own.

#include "win/core/Types.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace win::proc {

struct SpawnRequest {
    std::string strExecutable;        // a host path, or a bare name looked up in the host PATH
    std::vector<std::string> argv;    // argv[0] included
    std::vector<std::string> environ; // "NAME=value"
    std::string strWorkingFolder;     // host path
};

// The child's descriptor for its full exit code (see Process.h), and the variable naming it.
constexpr int kExitCodeFd = 3;
constexpr const char* kExitCodeFdVariable = "QUOVANE_EXIT_CODE_FD";

// Starts the program; its standard input is the null device, kExitCodeFd the write end of a
// pipe, its other descriptors beyond the standard three are closed. Returns a Win32 code; on
// success p_pid, p_fdPid (a pidfd) and p_fdExitCode (the pipe's read end, non-blocking).
DWORD Spawn(const SpawnRequest& p_request, pid_t& p_pid, int& p_fdPid, int& p_fdExitCode);

} // namespace win::proc
