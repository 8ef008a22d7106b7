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

// Starts the program; its standard input is the null device, its other descriptors beyond the
// standard three are closed. Returns a Win32 code; on success p_pid and p_fdPid (a pidfd).
DWORD Spawn(const SpawnRequest& p_request, pid_t& p_pid, int& p_fdPid);

} // namespace win::proc
