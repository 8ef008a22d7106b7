#pragma once
// The log file: one text file in the temporary folder, one byte per character, every line
// flushed at once. Shared by reference count between the application, the access point and
// the in-house libraries; lines from all threads are serialised here.

#include "win/core/Types.h"

#include <memory>
#include <mutex>
#include <string>

namespace dbg {

class LoggerStream {
public:
    static constexpr win::ULONGLONG kDefaultMaxSize = 10000000;

    // A stream on the program's own log file, limited to kDefaultMaxSize.
    static std::shared_ptr<LoggerStream> Create();
    // A stream on p_strFileName in the TEMP folder with the given size limit.
    static std::shared_ptr<LoggerStream> Create(const std::wstring& p_strFileName,
                                                win::ULONGLONG p_nMaxSize);

    LoggerStream();
    LoggerStream(const std::wstring& p_strFileName, win::ULONGLONG p_nMaxSize);
    ~LoggerStream();
    LoggerStream(const LoggerStream&) = delete;
    LoggerStream& operator=(const LoggerStream&) = delete;

    // Opens TEMP\p_strFileName truncated, after moving an existing file to the previous log.
    // A stream that cannot be opened drops every line.
    void Open(const std::wstring& p_strFileName);
    // Writes one finished line (with its CR LF), masking credentials in addresses.
    void Write(const std::wstring& p_strLine);

    std::wstring GetPath() const;
    bool IsOpen() const;
    // Whether a line was lost; reported once when the stream is destroyed.
    bool HasFailed() const;

    // The log file name of the program: its file name with ".exe" turned into ".log".
    static std::wstring ProgramLogFileName();
    // The previous file's path: "_old" before the file name's extension ("Quovane_old.log").
    static std::wstring PreviousPath(const std::wstring& p_strPath);

private:
    bool OpenLocked(bool p_bAppend);
    void ReopenLocked();
    bool RotateFileLocked();
    void CloseLocked();
    bool WriteBytesLocked(const std::string& p_strBytes);

    win::HANDLE m_hFile;
    bool m_bFailed = false;
    std::wstring m_strPath;
    win::ULONGLONG m_nMaxSize;
    win::ULONGLONG m_nPosition = 0;
    // The size at which the next rotation is tried; moved on when a rotation fails.
    win::ULONGLONG m_nRotateAt;
    mutable std::mutex m_mutex;
};

} // namespace dbg
