#include "foundation/log/LoggerStream.h"

#include "foundation/error/Unattended.h"
#include "foundation/log/LogText.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/Files.h"
#include "win/machine/Environment.h"
#include "win/machine/System.h"
#include "win/text/Encoding.h"
#include "win/ui/MessageBox.h"

#include <iostream>

namespace dbg {

namespace {

// After a rotation that failed (the previous log locked by a viewer), writing goes on in the
// current file and the rotation is tried again once it has grown by this share of the limit,
// rather than on every line.
constexpr win::ULONGLONG kRetryDivisor = 10;

std::wstring TempFolder() {
    wchar_t l_sz[win::MAX_PATH + 1] = {};
    win::DWORD l_n = win::GetEnvironmentVariable(L"TEMP", l_sz, win::MAX_PATH + 1);
    if (l_n == 0 || l_n > win::MAX_PATH) return std::wstring();
    return std::wstring(l_sz, l_n);
}

} // namespace

std::shared_ptr<LoggerStream> LoggerStream::Create() {
    return std::make_shared<LoggerStream>();
}

std::shared_ptr<LoggerStream> LoggerStream::Create(const std::wstring& p_strFileName,
                                                   win::ULONGLONG p_nMaxSize) {
    return std::make_shared<LoggerStream>(p_strFileName, p_nMaxSize);
}

LoggerStream::LoggerStream() : LoggerStream(ProgramLogFileName(), kDefaultMaxSize) {}

LoggerStream::LoggerStream(const std::wstring& p_strFileName, win::ULONGLONG p_nMaxSize)
    : m_hFile(win::INVALID_HANDLE_VALUE), m_nMaxSize(p_nMaxSize), m_nRotateAt(p_nMaxSize) {
    Open(p_strFileName);
}

LoggerStream::~LoggerStream() {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    if (m_bFailed) {
        // A box would wait for a user that an unattended run does not have.
        if (g_bUnattended)
            std::cerr << "Logger failure!" << std::endl;
        else
            win::MessageBox(nullptr, L"Logger failure!", L"Error", win::MB_OK);
    }
    CloseLocked();
}

std::wstring LoggerStream::ProgramLogFileName() {
    std::wstring l_strProgram = win::sys::ProgramPath();
    std::wstring l_strName = l_strProgram.substr(l_strProgram.find_last_of(L'\\') + 1);
    size_t l_nExe = win::text::ToLower(l_strName).find(L".exe");
    if (l_nExe != std::wstring::npos) l_strName.replace(l_nExe, 4, L".log");
    return l_strName;
}

std::wstring LoggerStream::PreviousPath(const std::wstring& p_strPath) {
    // Only the file name changes: a folder named "App.log" must not take the "_old".
    const size_t l_nName = p_strPath.find_last_of(L"\\/") + 1;
    size_t l_nDot = p_strPath.rfind(L'.');
    if (l_nDot == std::wstring::npos || l_nDot < l_nName) l_nDot = p_strPath.size();
    return p_strPath.substr(0, l_nDot) + L"_old" + p_strPath.substr(l_nDot);
}

void LoggerStream::Open(const std::wstring& p_strFileName) {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    CloseLocked();
    std::wstring l_strTemp = TempFolder();
    m_strPath = l_strTemp.empty() ? std::wstring() : l_strTemp + L"\\" + p_strFileName;
    if (m_strPath.empty()) return;
    if (win::GetFileAttributes(m_strPath.c_str()) != win::INVALID_FILE_ATTRIBUTES)
        RotateFileLocked();
    // At start a log that could not be rotated is truncated all the same: the run begins empty.
    OpenLocked(false);
}

bool LoggerStream::OpenLocked(bool p_bAppend) {
    m_hFile = win::CreateFile(m_strPath.c_str(), win::GENERIC_WRITE,
                              win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                              p_bAppend ? win::OPEN_ALWAYS : win::CREATE_ALWAYS,
                              win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (win::GetLastError() == win::ERROR_ALREADY_EXISTS) win::SetLastError(0);
    m_nPosition = 0;
    m_nRotateAt = m_nMaxSize;
    if (m_hFile == win::INVALID_HANDLE_VALUE) return false;
    if (p_bAppend) {
        win::LARGE_INTEGER l_zero, l_end;
        l_zero.QuadPart = 0;
        if (win::SetFilePointerEx(m_hFile, l_zero, &l_end, win::FILE_END))
            m_nPosition = static_cast<win::ULONGLONG>(l_end.QuadPart);
    }
    return true;
}

void LoggerStream::CloseLocked() {
    if (m_hFile != win::INVALID_HANDLE_VALUE) win::CloseHandle(m_hFile);
    m_hFile = win::INVALID_HANDLE_VALUE;
}

bool LoggerStream::RotateFileLocked() {
    std::wstring l_strPrevious = PreviousPath(m_strPath);
    if (l_strPrevious == m_strPath) return false;
    if (win::GetFileAttributes(l_strPrevious.c_str()) != win::INVALID_FILE_ATTRIBUTES &&
        !win::DeleteFile(l_strPrevious.c_str()))
        return false;
    return win::MoveFile(m_strPath.c_str(), l_strPrevious.c_str()) != win::FALSE;
}

void LoggerStream::ReopenLocked() {
    CloseLocked();
    if (RotateFileLocked()) {
        OpenLocked(false);
        return;
    }
    // The file could not be moved away: truncating it would lose the lines just written.
    if (OpenLocked(true)) m_nRotateAt = m_nPosition + m_nMaxSize / kRetryDivisor;
}

bool LoggerStream::WriteBytesLocked(const std::string& p_strBytes) {
    const char* l_p = p_strBytes.data();
    size_t l_nLeft = p_strBytes.size();
    while (l_nLeft > 0) {
        win::DWORD l_nWritten = 0;
        win::DWORD l_nChunk = l_nLeft > 0x40000000 ? 0x40000000 : static_cast<win::DWORD>(l_nLeft);
        if (!win::WriteFile(m_hFile, l_p, l_nChunk, &l_nWritten, nullptr) || l_nWritten == 0)
            return false;
        m_nPosition += l_nWritten;
        l_p += l_nWritten;
        l_nLeft -= l_nWritten;
    }
    return true;
}

void LoggerStream::Write(const std::wstring& p_strLine) {
    try {
        // One byte per character; a character without one is written as "?" and the line
        // goes on.
        std::string l_strBytes = win::text::WideToAnsi(MaskCredentials(p_strLine));
        std::lock_guard<std::mutex> l_lock(m_mutex);
        if (m_hFile == win::INVALID_HANDLE_VALUE) return;
        // A write that fails (a full disk) loses this line only: the next one is tried afresh.
        if (!WriteBytesLocked(l_strBytes)) m_bFailed = true;
        if (m_nPosition > m_nRotateAt) ReopenLocked();
    } catch (...) {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        m_bFailed = true;
    }
}

std::wstring LoggerStream::GetPath() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_strPath;
}

bool LoggerStream::IsOpen() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_hFile != win::INVALID_HANDLE_VALUE;
}

bool LoggerStream::HasFailed() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_bFailed;
}

} // namespace dbg
