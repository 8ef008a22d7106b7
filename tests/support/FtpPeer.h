#pragma once
// A real FTP server for a test: the peer script in tests/peers/ run by Debian's Python with
// pyftpdlib, on 127.0.0.1 at a free port, serving one host folder to one user. The test maps
// an emulated device address to it through machine.ini [Network] (NetworkIni).

#include "tests/support/PeerProcess.h"

#include <string>
#include <vector>

namespace qvtest {

class FtpPeer {
public:
    // How the server behaves; each field is an option of the peer script.
    struct Options {
        // When not 0, the data stop for good once that many bytes have been sent in all, so
        // that a test can act in the middle of a transfer.
        unsigned nHoldAfterBytes = 0;
        // A server that speaks less, as many in the field: no MLSD, MLST or MFMT; a plain LIST
        // hides names that begin with a dot; a missing folder lists as empty; no rename onto
        // an existing file; MDTM with a time sets it.
        bool bListOnly = false;
        // The folder a logon puts the user in, below the served root ("/home/ftp"); empty: "/".
        std::string strLoginDir;
        // PWD answers the folder with a trailing "/", as some devices do.
        bool bPwdSlash = false;
        // When not empty, PWD answers exactly this line.
        std::string strPwdReply;
        // When not 0, the server's n-th STOR keeps half of its data and is answered with the
        // reply, as a device whose write fails in the middle of the file.
        int nFailStore = 0;
        std::string strFailStoreReply = "451 Local error in processing.";
        // When not empty, PASV names this address instead of the server's own, and EPSV is
        // refused, as a server behind an address translation does.
        std::string strPassiveHost;
    };

    // Serves p_strHostRoot (made when missing); throws when the server does not come up.
    FtpPeer(const std::string& p_strHostRoot, const std::string& p_strUser,
            const std::string& p_strPassword, const Options& p_options);
    FtpPeer(const std::string& p_strHostRoot, const std::string& p_strUser,
            const std::string& p_strPassword)
        : FtpPeer(p_strHostRoot, p_strUser, p_strPassword, Options()) {}
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    unsigned short Port() const { return m_process.Port(); }
    // "[Network]\n<address>:21=127.0.0.1:<port>\n"
    std::string NetworkIni(const std::string& p_strAddress) const;
    // Successful logons so far.
    int Logons() const;
    // The commands received so far, one line each as sent (the password of PASS masked).
    std::vector<std::string> Commands() const;
    // The server closes every control connection at once and serves on, as a device that
    // restarts its FTP service does; returns once it has done so.
    void DropConnections();
    // The server goes away at once, its connections with it.
    void Kill() { m_process.Kill(); }
    // The server stops answering and keeps its connections open, as a device that loses power
    // does; Kill still ends it.
    void Freeze() { m_process.Freeze(); }

private:
    PeerProcess m_process{"qvftp"};
};

} // namespace qvtest
