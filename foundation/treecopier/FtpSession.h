#pragma once
// Inside the copy library: one logon to an FTP server, kept open and reused for every
// listing and transfer of a copy object. Passive mode; the server's address goes through the
// machine's network map.

#include "foundation/treecopier/FtpAddress.h"
#include "win/inet/FtpListing.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvfile {

class FtpSession {
public:
    using Item = win::inet::FtpItem;
    // Bytes moved so far; a false result stops the transfer.
    using Progress = std::function<bool(unsigned long long)>;
    // Takes the bytes of a download; a Win32 code other than ERROR_SUCCESS stops it.
    using Sink = std::function<unsigned long(const char*, size_t)>;

    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Seconds to wait for the server to answer a connect, and for an answer or a transfer that
    // stalls.
    void SetTimeouts(long p_nConnectSeconds, long p_nStallSeconds);

    // Each call returns a Win32 code and leaves the server's words in LastMessage().
    // A folder's entries: MLSD where the server has it, else "LIST -a" (a plain LIST hides
    // names that start with a dot), else LIST.
    unsigned long List(const FtpAddress& p_folder, std::vector<Item>& p_out);
    // The file or folder the address names.
    unsigned long Stat(const FtpAddress& p_address, Item& p_out);
    // With p_pTime, a server whose listings give no exact times is asked for the file's time,
    // which replaces *p_pTime when it answers.
    unsigned long Download(const FtpAddress& p_file, const Sink& p_sink, const Progress& p_progress,
                           struct timespec* p_pTime = nullptr);
    // Stores the file under a temporary name in its folder, then renames it over the file (the
    // old file is deleted first only where the server refuses to rename over it), then sets
    // its time where the server can (MFMT, else MDTM with a time). A failed or stopped upload
    // leaves an existing file as it was.
    unsigned long Upload(int p_fd, const FtpAddress& p_file, const struct timespec& p_mtime,
                         const Progress& p_progress);
    // The file's time to the second (MDTM), for servers whose listings give less.
    unsigned long FileTime(const FtpAddress& p_file, struct timespec& p_time);
    // Whether the listings give times to the second (MLSD).
    bool ExactTimes() const;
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
    // Commands sent as they stand, one after the other, stopping at the first refused. The
    // last one may be refused without ending the connection (p_bLastMayFail).
    unsigned long Quote(const FtpAddress& p_server, const std::vector<std::string>& p_commands,
                        bool p_bLastMayFail = false);
    unsigned long Rename(const FtpAddress& p_from, const FtpAddress& p_to);
    void SetTime(const FtpAddress& p_file, const struct timespec& p_mtime);

    std::unique_ptr<Impl> m_pImpl;
    std::wstring m_strMessage;
};

// The server cannot be reached at all: its address is not there (WSAEHOSTUNREACH), nothing
// takes its FTP port (WSAECONNREFUSED) or it never answers (WSAETIMEDOUT).
bool IsUnreachable(unsigned long p_dwError);
// The server cannot be reached or the connection to it failed or broke: every further
// operation on it would fail the same way, each after its own wait.
bool IsServerLost(unsigned long p_dwError);

} // namespace qvfile
