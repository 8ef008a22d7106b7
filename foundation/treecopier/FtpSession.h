#pragma once
// Inside the copy library: one logon to an FTP server, kept open and reused for every
// listing and transfer of a copy object. Passive mode; the server's address goes through the
// machine's network map.

#include "foundation/treecopier/FtpAddress.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvfile {

class FtpSession {
public:
    struct Item {
        std::wstring strName;
        bool bDirectory = false;
        unsigned long long nSize = 0;
        struct timespec mtime = {0, 0};
    };
    // Bytes moved so far; a false result stops the transfer.
    using Progress = std::function<bool(unsigned long long)>;

    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Seconds to wait for the server to answer a connect, and for a transfer that stalls.
    void SetTimeouts(long p_nConnectSeconds, long p_nStallSeconds);

    // Each call returns a Win32 code and leaves the server's words in LastMessage().
    unsigned long List(const FtpAddress& p_folder, std::vector<Item>& p_out);
    // The file or folder the address names.
    unsigned long Stat(const FtpAddress& p_address, Item& p_out);
    unsigned long Download(const FtpAddress& p_file, int p_fd, const Progress& p_progress);
    unsigned long Upload(int p_fd, const FtpAddress& p_file, const struct timespec& p_mtime,
                         const Progress& p_progress);
    unsigned long MakeFolder(const FtpAddress& p_folder);
    unsigned long DeleteFile(const FtpAddress& p_file);
    unsigned long RemoveFolder(const FtpAddress& p_folder);

    const std::wstring& LastMessage() const { return m_strMessage; }
    // How often this session has logged on: once, while the server keeps the connection.
    unsigned Logons() const;

private:
    class Impl;
    Impl& Get();
    unsigned long Finish(unsigned long p_dwError, const FtpAddress& p_address);
    // A command on the path ("MKD", "DELE", "RMD").
    unsigned long Command(const FtpAddress& p_address, const std::string& p_strCommand);

    std::unique_ptr<Impl> m_pImpl;
    std::wstring m_strMessage;
};

} // namespace qvfile
