#include "win/process/Spawn.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win::proc {

namespace {

DWORD Win32FromSpawnError(int p_nError) {
    switch (p_nError) {
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    default:
        return Win32FromErrno(p_nError);
    }
}

std::vector<char*> Pointers(const std::vector<std::string>& p_texts) {
    std::vector<char*> l_result;
    for (const auto& l_str : p_texts) l_result.push_back(const_cast<char*>(l_str.c_str()));
    l_result.push_back(nullptr);
    return l_result;
}

} // namespace

DWORD Spawn(const SpawnRequest& p_request, pid_t& p_pid, int& p_fdPid, int& p_fdExitCode) {
    int l_fdsExit[2];
    if (::pipe2(l_fdsExit, O_CLOEXEC) != 0) return Win32FromErrno(errno);
    // Above the descriptors the child is given, so that the dup2 below always makes a copy
    // (one onto itself would keep close-on-exec).
    int l_fdExitWrite = ::fcntl(l_fdsExit[1], F_DUPFD_CLOEXEC, kExitCodeFd + 1);
    ::close(l_fdsExit[1]);
    if (l_fdExitWrite < 0) {
        DWORD l_dwError = Win32FromErrno(errno);
        ::close(l_fdsExit[0]);
        return l_dwError;
    }
    ::fcntl(l_fdsExit[0], F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t l_actions;
    posix_spawnattr_t l_attr;
    posix_spawn_file_actions_init(&l_actions);
    posix_spawnattr_init(&l_attr);
    posix_spawn_file_actions_addopen(&l_actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&l_actions, l_fdExitWrite, kExitCodeFd);
    posix_spawn_file_actions_addclosefrom_np(&l_actions, kExitCodeFd + 1);
    posix_spawn_file_actions_addchdir_np(&l_actions, p_request.strWorkingFolder.c_str());
    // A group of its own, so that ending the program ends what it started; signals as fresh.
    sigset_t l_noSignals, l_allSignals;
    sigemptyset(&l_noSignals);
    sigfillset(&l_allSignals);
    posix_spawnattr_setpgroup(&l_attr, 0);
    posix_spawnattr_setsigmask(&l_attr, &l_noSignals);
    posix_spawnattr_setsigdefault(&l_attr, &l_allSignals);
    posix_spawnattr_setflags(&l_attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                          POSIX_SPAWN_SETSIGDEF);
    auto l_argv = Pointers(p_request.argv);
    auto l_env = Pointers(p_request.environ);
    pid_t l_pid = 0;
    bool l_bSearch = p_request.strExecutable.find('/') == std::string::npos;
    int l_nError = l_bSearch ? posix_spawnp(&l_pid, p_request.strExecutable.c_str(), &l_actions,
                                            &l_attr, l_argv.data(), l_env.data())
                             : posix_spawn(&l_pid, p_request.strExecutable.c_str(), &l_actions,
                                           &l_attr, l_argv.data(), l_env.data());
    posix_spawn_file_actions_destroy(&l_actions);
    posix_spawnattr_destroy(&l_attr);
    // Only the child (and what it starts) holds the write end now.
    ::close(l_fdExitWrite);
    if (l_nError != 0) {
        ::close(l_fdsExit[0]);
        return Win32FromSpawnError(l_nError);
    }
    // The child cannot be reaped before this: only its own handle waits for it.
    int l_fd = static_cast<int>(::syscall(SYS_pidfd_open, l_pid, 0));
    if (l_fd < 0) {
        DWORD l_dwError = Win32FromErrno(errno);
        ::kill(-l_pid, SIGKILL);
        ::waitpid(l_pid, nullptr, 0);
        ::close(l_fdsExit[0]);
        return l_dwError;
    }
    ::fcntl(l_fd, F_SETFD, FD_CLOEXEC);
    p_pid = l_pid;
    p_fdPid = l_fd;
    p_fdExitCode = l_fdsExit[0];
    return ERROR_SUCCESS;
}

} // namespace win::proc
