#include "tests/support/FtpPeer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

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
    // Debian's interpreter, which has pyftpdlib, whatever python3 the PATH names first.
    std::vector<std::string> l_args = {"/usr/bin/python3", PeerScript(),  p_strHostRoot,
                                       p_strUser,          p_strPassword, m_process.State()};
    if (p_options.nHoldAfterBytes) {
        l_args.push_back("--hold-after");
        l_args.push_back(std::to_string(p_options.nHoldAfterBytes));
    }
    if (p_options.bListOnly) l_args.push_back("--list-only");
    m_process.Start(std::move(l_args), "the FTP peer");
}

std::string FtpPeer::NetworkIni(const std::string& p_strAddress) const {
    return "[Network]\n" + p_strAddress + ":21=127.0.0.1:" + std::to_string(Port()) + "\n";
}

int FtpPeer::Logons() const {
    std::ifstream l_in(m_process.State() + "/logons");
    int l_n = 0;
    std::string l_strLine;
    while (std::getline(l_in, l_strLine)) ++l_n;
    return l_n;
}

} // namespace qvtest
