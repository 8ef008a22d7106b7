#include "tests/support/FtpPeer.h"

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
#include <vector>

extern char** environ;

namespace qvtest {

namespace {

std::string PeerScript() {
    const char* l_psz = std::getenv("QUOVANE_SOURCE_DIR");
    std::string l_strBase = l_psz && *l_psz ? l_psz : QUOVANE_SOURCE_DIR_FALLBACK;
    return l_strBase + "/tests/peers/ftp_server.py";
}

} // namespace

FtpPeer::FtpPeer(const std::string& p_strHostRoot, const std::string& p_strUser,
                 const std::string& p_strPassword, const Options& p_options) {
    std::filesystem::create_directories(p_strHostRoot);
    const char* l_pszTmp = std::getenv("TMPDIR");
    std::string l_strTemplate =
        std::string(l_pszTmp && *l_pszTmp ? l_pszTmp : "/tmp") + "/qvftp.XXXXXX";
    if (!::mkdtemp(&l_strTemplate[0])) throw std::runtime_error("cannot make the peer's folder");
    m_strState = l_strTemplate;

    // Debian's interpreter, which has pyftpdlib, whatever python3 the PATH names first.
    std::vector<std::string> l_args = {"/usr/bin/python3", PeerScript(),  p_strHostRoot,
                                       p_strUser,          p_strPassword, m_strState};
    if (p_options.nHoldAfterBytes) {
        l_args.push_back("--hold-after");
        l_args.push_back(std::to_string(p_options.nHoldAfterBytes));
    }
    if (p_options.bListOnly) l_args.push_back("--list-only");
    std::vector<char*> l_argv;
    for (auto& l_str : l_args) l_argv.push_back(&l_str[0]);
    l_argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, l_argv[0], nullptr, nullptr, l_argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the FTP peer");

    // Up to ten seconds for the interpreter to start and the server to listen.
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
        std::filesystem::remove_all(m_strState);
        throw std::runtime_error("the FTP peer did not come up");
    }
    m_nPort = static_cast<unsigned short>(l_nPort);
}

FtpPeer::~FtpPeer() {
    Kill();
    std::error_code l_ec;
    std::filesystem::remove_all(m_strState, l_ec);
}

void FtpPeer::Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int l_nStatus = 0;
    while (::waitpid(m_pid, &l_nStatus, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

void FtpPeer::Freeze() {
    if (m_pid > 0) ::kill(m_pid, SIGSTOP);
}

std::string FtpPeer::NetworkIni(const std::string& p_strAddress) const {
    return "[Network]\n" + p_strAddress + ":21=127.0.0.1:" + std::to_string(m_nPort) + "\n";
}

int FtpPeer::Logons() const {
    std::ifstream l_in(m_strState + "/logons");
    int l_n = 0;
    std::string l_strLine;
    while (std::getline(l_in, l_strLine)) ++l_n;
    return l_n;
}

} // namespace qvtest
