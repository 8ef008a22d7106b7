#pragma once
// A real FTP server for a test: the peer script in tests/peers/ run by Debian's Python with
// pyftpdlib, on 127.0.0.1 at a free port, serving one host folder to one user. The test maps
// an emulated device address to it through machine.ini [Network] (NetworkIni).

#include <string>
#include <sys/types.h>

namespace qvtest {

class FtpPeer {
public:
    // Serves p_strHostRoot (made when missing); throws when the server does not come up.
    // p_nHoldAfterBytes, when not 0, stops the data for good once that many bytes have been
    // sent in all, so that a test can act in the middle of a transfer.
    FtpPeer(const std::string& p_strHostRoot, const std::string& p_strUser,
            const std::string& p_strPassword, unsigned p_nHoldAfterBytes = 0);
    ~FtpPeer();
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    unsigned short Port() const { return m_nPort; }
    // "[Network]\n<address>:21=127.0.0.1:<port>\n"
    std::string NetworkIni(const std::string& p_strAddress) const;
    // Successful logons so far.
    int Logons() const;
    // The server goes away at once, its connections with it.
    void Kill();

private:
    std::string m_strState;
    pid_t m_pid = -1;
    unsigned short m_nPort = 0;
};

} // namespace qvtest
