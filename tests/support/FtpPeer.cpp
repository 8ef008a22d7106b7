/*
 * Runs an FTP server script as a child process, with the options turned into command-line
 * arguments, and follows it through files in its state folder. The constructor returns once the
 * server has published its port, so NetworkIni can be used from then on. Logons and Commands read
 * what the script wrote, while DropConnections sends a request the other way through a file of its
 * own.
 */
#include "tests/support/FtpPeer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qvtest {

FtpPeer::FtpPeer(const std::string& p_strHostRoot, const std::string& p_strUser,
                 const std::string& p_strPassword, const Options& p_options) {
    std::filesystem::create_directories(p_strHostRoot);
    // Debian's interpreter, which has pyftpdlib, whatever python3 the PATH names first.
    std::vector<std::string> l_args = {"/usr/bin/python3", PeerScript("ftp_server.py"),
                                       p_strHostRoot,      p_strUser,
                                       p_strPassword,      m_process.State()};
    // Options left at their defaults add no argument, here and below.
    if (p_options.nHoldAfterBytes) {
        l_args.push_back("--hold-after");
        l_args.push_back(std::to_string(p_options.nHoldAfterBytes));
    }
    if (p_options.bListOnly) l_args.push_back("--list-only");
    if (!p_options.strLoginDir.empty())
        l_args.insert(l_args.end(), {"--login-dir", p_options.strLoginDir});
    if (p_options.bPwdSlash) l_args.push_back("--pwd-slash");
    if (!p_options.strPwdReply.empty())
        l_args.insert(l_args.end(), {"--pwd-reply", p_options.strPwdReply});
    // The reply text goes along only with a store count, so setting strFailStoreReply alone
    // changes nothing.
    if (p_options.nFailStore)
        l_args.insert(l_args.end(), {"--fail-store", std::to_string(p_options.nFailStore),
                                     "--fail-store-reply", p_options.strFailStoreReply});
    if (!p_options.strPassiveHost.empty())
        l_args.insert(l_args.end(), {"--passive-host", p_options.strPassiveHost});
    m_process.Start(std::move(l_args), "the FTP peer");
}

std::string FtpPeer::NetworkIni(const std::string& p_strAddress) const {
    return "[Network]\n" + p_strAddress + ":21=127.0.0.1:" + std::to_string(Port()) + "\n";
}

int FtpPeer::Logons() const {
    return static_cast<int>(ReadLines(m_process.State() + "/logons").size());
}

std::vector<std::string> FtpPeer::Commands() const {
    return ReadLines(m_process.State() + "/commands");
}

void FtpPeer::DropConnections() {
    const std::string l_strDrop = m_process.State() + "/drop";
    // The empty file is itself the request; its existence is what counts.
    std::ofstream(l_strDrop).close();
    // The peer looks for the request every 20 ms and removes it once the connections are shut.
    for (int l_n = 0; l_n < 500 && std::filesystem::exists(l_strDrop); ++l_n)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop waits at least 500 times 10 ms, five seconds, before giving up. Checking the file
    // again, not the counter, accepts a removal during the last sleep. A frozen or killed server
    // leaves the file there, and this throws.
    if (std::filesystem::exists(l_strDrop))
        throw std::runtime_error("the FTP peer did not drop its connections");
}

} // namespace qvtest
