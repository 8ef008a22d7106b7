#include "tests/support/PeerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qvtest {

PeerProcess::PeerProcess(const std::string& p_strPrefix) {
    const char* l_pszTmp = std::getenv("TMPDIR");
    std::string l_strTemplate =
        std::string(l_pszTmp && *l_pszTmp ? l_pszTmp : "/tmp") + "/" + p_strPrefix + ".XXXXXX";
    if (!::mkdtemp(&l_strTemplate[0])) throw std::runtime_error("cannot make the peer's folder");
    m_strState = l_strTemplate;
}

PeerProcess::~PeerProcess() {
    Kill();
    std::error_code l_ec;
    std::filesystem::remove_all(m_strState, l_ec);
}

void PeerProcess::Start(std::vector<std::string> p_args, const std::string& p_strWhat) {
    std::vector<char*> l_argv;
    for (auto& l_str : p_args) l_argv.push_back(&l_str[0]);
    l_argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, l_argv[0], nullptr, nullptr, l_argv.data(), environ) != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + p_strWhat);
    }

    // Up to ten seconds for the program to start and listen.
    const std::string l_strPortFile = m_strState + "/port";
    for (int l_i = 0; l_i < 1000 && !std::filesystem::exists(l_strPortFile); ++l_i) {
        int l_nStatus = 0;
        if (::waitpid(m_pid, &l_nStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int l_nPort = 0;
    std::ifstream(l_strPortFile) >> l_nPort;
    if (l_nPort <= 0 || l_nPort > 65535) {
        Kill();
        throw std::runtime_error(p_strWhat + " did not come up");
    }
    m_nPort = static_cast<unsigned short>(l_nPort);
}

void PeerProcess::Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int l_nStatus = 0;
    while (::waitpid(m_pid, &l_nStatus, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

void PeerProcess::Freeze() {
    if (m_pid > 0) ::kill(m_pid, SIGSTOP);
}

} // namespace qvtest
