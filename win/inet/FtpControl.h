#pragma once
// Inside the internet classes: one FTP control connection over one curl handle, logged on once
// and kept. Every command and transfer names its path absolutely (CURLFTPMETHOD_NOCWD), so curl
// never moves the server's current folder; the folder is the caller's, moved with CWD sent as a
// command. Once logged on the connection never opens again behind the caller's back (that would
// put the server back at the login folder): a lost connection fails every further call with
// ERROR_FTP_DROPPED. Every socket goes through the machine's address map, to loopback only.

#include "win/core/Types.h"
#include "win/net/AddressMap.h"

#include <functional>
#include <memory>
#include <string>

namespace win::inet {

class FtpControl {
public:
    // Takes the bytes of a download, or fills the buffer of an upload (0 bytes at the end); a
    // Win32 code other than ERROR_SUCCESS stops the transfer with that code.
    using Sink = std::function<DWORD(const char*, size_t)>;
    using Source = std::function<DWORD(char*, size_t, size_t&)>;

    FtpControl(const net::Endpoint& p_endpoint, const std::string& p_strUser,
               const std::string& p_strPassword, long p_nConnectSeconds, long p_nStallSeconds);
    ~FtpControl();
    FtpControl(const FtpControl&) = delete;
    FtpControl& operator=(const FtpControl&) = delete;

    // Every call returns a Win32 code: ERROR_INTERNET_CANNOT_CONNECT, _LOGIN_FAILURE or _TIMEOUT
    // before the logon, ERROR_FTP_DROPPED once the connection is lost, and
    // ERROR_INTERNET_EXTENDED_ERROR when the server refused (its answer in LastReply()).
    DWORD LogOn();
    // One command without data ("CWD x", "PWD", "NOOP"); the connection lives on when it is
    // refused.
    DWORD Command(const std::string& p_strCommand);
    DWORD Retrieve(const std::string& p_strPath, const Sink& p_sink);
    DWORD Store(const std::string& p_strPath, const Source& p_source, long long p_nSize);
    // A folder's listing as the server sends it: MLSD where the server has it, else LIST.
    DWORD List(const std::string& p_strFolder, std::string& p_strBody, bool& p_bMlsd);

    // The server's last reply line ("550 No such file."), the password never in it.
    const std::string& LastReply() const;
    // The three-digit code of LastReply(); 0 when there is none.
    int LastCode() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// A server path for a curl URL: percent-encoded, "/" kept as the separator.
std::string EncodeFtpPath(const std::string& p_strUtf8Path);

// The options of one FTP operation on a curl handle (a CURL*), as the internet classes and the
// copy library set them: the server path made absolute ("%2F") and sent whole in one command
// (NOCWD), a folder's with a trailing "/"; passive mode with the data connection to the control
// connection's address; no signals; the waits for a connect and for a server that stalls.
void SetFtpRequest(void* p_pCurl, const net::Endpoint& p_endpoint, const std::string& p_strUtf8Path,
                   bool p_bFolder, const std::string& p_strUser, const std::string& p_strPassword,
                   long p_nConnectSeconds, long p_nStallSeconds);

} // namespace win::inet
