#pragma once
// CFtpConnection: one logged-on FTP session, made by CInternetSession::GetFtpConnection. As
// with WinInet it is stateful: SetCurrentDirectory moves the remote folder and every name
// afterwards is taken in it. Calls return FALSE with the thread's last error on failure:
// ERROR_INTERNET_EXTENDED_ERROR when the server refused (its reply through
// InternetGetLastResponseInfo), ERROR_FTP_DROPPED once the connection is lost (it is never
// opened again: a new connection is the caller's to make), ERROR_INTERNET_TIMEOUT, or the
// Win32 code of the local file. One thread at a time.

#include "win/core/Types.h"
#include "win/fs/FileTypes.h"
#include "win/inet/WinInet.h"

#include <memory>
#include <string>

namespace win {

namespace inet {
class FtpControl;
}

class CFtpConnection {
public:
    ~CFtpConnection();
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // CWD, then PWD for the folder it leads to (the transfers name their files in it).
    BOOL SetCurrentDirectory(const wchar_t* p_pszDirName);
    // The server's answer to PWD, as it gives it ("/home/ftp/"); FALSE with
    // ERROR_INTERNET_EXTENDED_ERROR when the answer holds no folder.
    BOOL GetCurrentDirectory(std::wstring& p_strDirName) const;
    // The remote file into a local one (a Windows path of the machine). With p_bFailIfExists an
    // existing local file fails with ERROR_FILE_EXISTS. The local file is made once the
    // server sends the file, so a missing remote file leaves an old one as it was; a transfer
    // that breaks removes what it wrote.
    BOOL GetFile(const wchar_t* p_pszRemoteFile, const wchar_t* p_pszLocalFile,
                 BOOL p_bFailIfExists = TRUE, DWORD p_dwAttributes = FILE_ATTRIBUTE_NORMAL,
                 DWORD p_dwFlags = FTP_TRANSFER_TYPE_BINARY, DWORD_PTR p_dwContext = 1);
    // The local file stored under the remote name (STOR, over an existing file).
    BOOL PutFile(const wchar_t* p_pszLocalFile, const wchar_t* p_pszRemoteFile,
                 DWORD p_dwFlags = FTP_TRANSFER_TYPE_BINARY, DWORD_PTR p_dwContext = 1);
    BOOL Remove(const wchar_t* p_pszFileName);
    // RNFR and RNTO. A server that refuses to rename onto an existing file answers RNTO with
    // its refusal (InternetGetLastResponseInfo), ERROR_INTERNET_EXTENDED_ERROR.
    BOOL Rename(const wchar_t* p_pszExisting, const wchar_t* p_pszNew);
    // A command without data ("NOOP"); TRUE when the server took it. Tells whether the
    // connection still lives: ERROR_FTP_DROPPED when it does not.
    BOOL Command(const wchar_t* p_pszCommand);
    // Ends the connection (QUIT); every later call fails with ERROR_FTP_DROPPED.
    void Close();

    const std::wstring& GetServerName() const { return m_strServer; }

    // Inside the internet classes: made by CInternetSession, listed by CFtpFileFind.
    CFtpConnection(const std::wstring& p_strServer, std::unique_ptr<inet::FtpControl> p_pControl);
    // Reads the login folder; the code of the failure, else ERROR_SUCCESS.
    DWORD Start();
    // A name of the current folder as an absolute server path (UTF-8).
    std::string RemotePath(const std::wstring& p_strName) const;
    inet::FtpControl* Control() const { return m_pControl.get(); }
    // Sets the thread's last error and the server's last reply for a failed call.
    BOOL Failed(DWORD p_dwError) const;
    BOOL Succeeded() const;

private:
    DWORD ReadCurrentDirectory(std::wstring& p_strPath) const;

    std::wstring m_strServer;
    std::unique_ptr<inet::FtpControl> m_pControl;
    std::wstring m_strCurrent; // the folder PWD gave, unquoted
};

namespace inet {
// The folder of a PWD reply: 257 and the path between quotes, "" inside standing for one;
// false for any other answer.
bool ParsePwdReply(const std::string& p_strReply, std::string& p_strPath);
} // namespace inet

} // namespace win
