/*
 * Runs the folder and file operations of one FTP session over a control connection that the object
 * owns. Each operation checks its names, checks that the connection is still there, talks to the
 * server and ends in Failed or Succeeded, which publish the server's latest reply. Start has to
 * succeed before relative names are used, because it fills m_strCurrent, the folder that
 * RemotePath puts in front of them. After Close the connection is gone, and operations with valid
 * arguments fail with ERROR_FTP_DROPPED.
 */
#include "win/inet/FtpConnection.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/Files.h"
#include "win/inet/FtpControl.h"
#include "win/text/Encoding.h"

namespace win {

namespace {

// A name that goes into a command line: control characters there would end the command and
// start another one of the name's choosing.
bool IsCommandSafe(const std::wstring& p_str) {
    // Characters beyond ASCII pass; they are sent as UTF-8.
    for (wchar_t l_ch : p_str)
        if (l_ch < 0x20 || l_ch == 0x7F) return false;
    return true;
}

bool IsUsableName(const wchar_t* p_psz) {
    return p_psz && *p_psz && IsCommandSafe(p_psz);
}

} // namespace

namespace inet {

// Takes the quoted path out of a PWD reply, where a quote inside the path is written twice: 257
// "/a ""b""" gives /a "b". The output is emptied first and filled only on success.
bool ParsePwdReply(const std::string& p_strReply, std::string& p_strPath) {
    p_strPath.clear();
    // The blank after the code is part of the test, so a reply starting with "257-" is refused.
    if (p_strReply.compare(0, 4, "257 ") != 0) return false;
    size_t l_at = p_strReply.find('"', 4);
    if (l_at == std::string::npos) return false;
    std::string l_str;
    for (++l_at; l_at < p_strReply.size(); ++l_at) {
        if (p_strReply[l_at] != '"') {
            l_str += p_strReply[l_at];
            continue;
        }
        // Looks one character ahead: two quotes in a row are one literal quote, a single one ends
        // the path.
        if (l_at + 1 < p_strReply.size() && p_strReply[l_at + 1] == '"') {
            l_str += '"';
            ++l_at;
            continue;
        }
        if (l_str.empty()) return false;
        p_strPath = l_str;
        return true;
    }
    return false; // no closing quote
}

} // namespace inet

CFtpConnection::CFtpConnection(const std::wstring& p_strServer,
                               std::unique_ptr<inet::FtpControl> p_pControl)
    : m_strServer(p_strServer), m_pControl(std::move(p_pControl)) {}

// Defined here, where FtpControl is a complete type, as the unique_ptr needs for deleting it.
CFtpConnection::~CFtpConnection() = default;

// Also serves calls without a connection, which publish an empty reply. The error code is set last
// so that storing the reply cannot overwrite it.
BOOL CFtpConnection::Failed(DWORD p_dwError) const {
    inet::SetLastResponse(m_pControl ? text::Utf8ToWide(m_pControl->LastReply()) : L"");
    SetLastError(p_dwError);
    return FALSE;
}

// Needs a live m_pControl, so callers check for it first. The last error is left as it is.
BOOL CFtpConnection::Succeeded() const {
    inet::SetLastResponse(text::Utf8ToWide(m_pControl->LastReply()));
    return TRUE;
}

DWORD CFtpConnection::Start() {
    return ReadCurrentDirectory(m_strCurrent);
}

// Asks the server each time instead of trusting m_strCurrent. p_strPath changes only on success.
DWORD CFtpConnection::ReadCurrentDirectory(std::wstring& p_strPath) const {
    if (!m_pControl) return ERROR_FTP_DROPPED;
    const DWORD l_dw = m_pControl->Command("PWD");
    if (l_dw != ERROR_SUCCESS) return l_dw;
    std::string l_strPath;
    // The path comes from the server but goes into later command lines through RemotePath, so it
    // has to pass the same check as a caller's name.
    if (!inet::ParsePwdReply(m_pControl->LastReply(), l_strPath) ||
        !IsCommandSafe(text::Utf8ToWide(l_strPath)))
        return ERROR_INTERNET_EXTENDED_ERROR;
    p_strPath = text::Utf8ToWide(l_strPath);
    return ERROR_SUCCESS;
}

// Makes a name absolute: in folder "/pub", "a.txt" becomes "/pub/a.txt", while "/x" stays as it
// is. An unknown folder counts as "/".
std::string CFtpConnection::RemotePath(const std::wstring& p_strName) const {
    const std::string l_strName = text::WideToUtf8(p_strName);
    if (!l_strName.empty() && l_strName[0] == '/') return l_strName;
    std::string l_strFolder = text::WideToUtf8(m_strCurrent);
    if (l_strFolder.empty() || l_strFolder.back() != '/') l_strFolder += '/';
    return l_strFolder + l_strName;
}

BOOL CFtpConnection::SetCurrentDirectory(const wchar_t* p_pszDirName) {
    if (!IsUsableName(p_pszDirName)) return Failed(ERROR_INVALID_PARAMETER);
    if (!m_pControl) return Failed(ERROR_FTP_DROPPED);
    // The name is sent as given, so the server resolves forms such as "..", and PWD then tells
    // where that led. If PWD fails, m_strCurrent keeps the old folder and relative names still
    // refer to it.
    DWORD l_dw = m_pControl->Command("CWD " + text::WideToUtf8(p_pszDirName));
    if (l_dw != ERROR_SUCCESS) return Failed(l_dw);
    std::wstring l_strNew;
    l_dw = ReadCurrentDirectory(l_strNew);
    if (l_dw != ERROR_SUCCESS) return Failed(l_dw);
    m_strCurrent = l_strNew;
    return Succeeded();
}

BOOL CFtpConnection::GetCurrentDirectory(std::wstring& p_strDirName) const {
    const DWORD l_dw = ReadCurrentDirectory(p_strDirName);
    if (l_dw != ERROR_SUCCESS) return Failed(l_dw);
    return Succeeded();
}

BOOL CFtpConnection::GetFile(const wchar_t* p_pszRemoteFile, const wchar_t* p_pszLocalFile,
                             BOOL p_bFailIfExists, DWORD p_dwAttributes, DWORD, DWORD_PTR) {
    if (!IsUsableName(p_pszRemoteFile) || !p_pszLocalFile || !*p_pszLocalFile)
        return Failed(ERROR_INVALID_PARAMETER);
    if (!m_pControl) return Failed(ERROR_FTP_DROPPED);
    // Spares a pointless transfer. CREATE_NEW below still catches a file that appears in the
    // meantime.
    if (p_bFailIfExists && GetFileAttributes(p_pszLocalFile) != INVALID_FILE_ATTRIBUTES)
        return Failed(ERROR_FILE_EXISTS);
    HANDLE l_hFile = INVALID_HANDLE_VALUE;
    // Opens the local file only when the first bytes arrive, because CREATE_ALWAYS empties an
    // existing file. A download the server refuses thus leaves that file untouched.
    const auto l_open = [&]() -> DWORD {
        if (l_hFile != INVALID_HANDLE_VALUE) return ERROR_SUCCESS;
        l_hFile = CreateFile(p_pszLocalFile, GENERIC_WRITE, 0, nullptr,
                             p_bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                             p_dwAttributes ? p_dwAttributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        return l_hFile == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    };
    const inet::FtpControl::Sink l_sink = [&](const char* p_pData, size_t p_nBytes) -> DWORD {
        DWORD l_dw = l_open();
        if (l_dw != ERROR_SUCCESS) return l_dw;
        DWORD l_nWritten = 0;
        if (!WriteFile(l_hFile, p_pData, static_cast<DWORD>(p_nBytes), &l_nWritten, nullptr))
            return GetLastError();
        // A write that succeeds but falls short is taken as a full disk.
        return l_nWritten == p_nBytes ? ERROR_SUCCESS : ERROR_HANDLE_DISK_FULL;
    };
    DWORD l_dw = m_pControl->Retrieve(RemotePath(p_pszRemoteFile), l_sink);
    if (l_dw == ERROR_SUCCESS) l_dw = l_open(); // an empty file sends no bytes
    if (l_hFile != INVALID_HANDLE_VALUE) {
        // The handle is closed before the delete, since the file was opened without sharing. The
        // delete happens only if this call opened the file, so a failure before that removes
        // nothing.
        if (!CloseHandle(l_hFile) && l_dw == ERROR_SUCCESS) l_dw = GetLastError();
        if (l_dw != ERROR_SUCCESS) DeleteFile(p_pszLocalFile);
    }
    if (l_dw != ERROR_SUCCESS) return Failed(l_dw);
    return Succeeded();
}

BOOL CFtpConnection::PutFile(const wchar_t* p_pszLocalFile, const wchar_t* p_pszRemoteFile, DWORD,
                             DWORD_PTR) {
    if (!IsUsableName(p_pszRemoteFile) || !p_pszLocalFile || !*p_pszLocalFile)
        return Failed(ERROR_INVALID_PARAMETER);
    if (!m_pControl) return Failed(ERROR_FTP_DROPPED);
    // Others may read the file during the upload but not write to it, so the size handed to Store
    // stays true.
    HANDLE l_hFile = CreateFile(p_pszLocalFile, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (l_hFile == INVALID_HANDLE_VALUE) return Failed(GetLastError());
    LARGE_INTEGER l_size = {};
    GetFileSizeEx(l_hFile, &l_size);
    const inet::FtpControl::Source l_source = [&](char* p_pBuffer, size_t p_nMax,
                                                  size_t& p_nRead) -> DWORD {
        DWORD l_nRead = 0;
        if (!ReadFile(l_hFile, p_pBuffer, static_cast<DWORD>(p_nMax), &l_nRead, nullptr))
            return GetLastError();
        // At the end of the file ReadFile succeeds with 0 bytes, which is how the source reports
        // that nothing is left.
        p_nRead = l_nRead;
        return ERROR_SUCCESS;
    };
    const DWORD l_dw = m_pControl->Store(RemotePath(p_pszRemoteFile), l_source, l_size.QuadPart);
    CloseHandle(l_hFile);
    if (l_dw != ERROR_SUCCESS) return Failed(l_dw);
    return Succeeded();
}

BOOL CFtpConnection::Remove(const wchar_t* p_pszFileName) {
    if (!IsUsableName(p_pszFileName)) return Failed(ERROR_INVALID_PARAMETER);
    if (!m_pControl) return Failed(ERROR_FTP_DROPPED);
    const DWORD l_dw = m_pControl->Command("DELE " + RemotePath(p_pszFileName));
    if (l_dw != ERROR_SUCCESS) return Failed(l_dw);
    return Succeeded();
}

BOOL CFtpConnection::Rename(const wchar_t* p_pszExisting, const wchar_t* p_pszNew) {
    if (!IsUsableName(p_pszExisting) || !IsUsableName(p_pszNew))
        return Failed(ERROR_INVALID_PARAMETER);
    if (!m_pControl) return Failed(ERROR_FTP_DROPPED);
    DWORD l_dw = m_pControl->Command("RNFR " + RemotePath(p_pszExisting));
    // RNTO is sent only once RNFR was accepted, and no other command may come between them. The
    // new name is joined to the current folder, not to the folder of the old name.
    if (l_dw == ERROR_SUCCESS) l_dw = m_pControl->Command("RNTO " + RemotePath(p_pszNew));
    if (l_dw != ERROR_SUCCESS) return Failed(l_dw);
    return Succeeded();
}

// Sends the text as it is, without RemotePath. A folder change made this way does not update
// m_strCurrent, so relative names keep referring to the old folder.
BOOL CFtpConnection::Command(const wchar_t* p_pszCommand) {
    if (!IsUsableName(p_pszCommand)) return Failed(ERROR_INVALID_PARAMETER);
    if (!m_pControl) return Failed(ERROR_FTP_DROPPED);
    const DWORD l_dw = m_pControl->Command(text::WideToUtf8(p_pszCommand));
    if (l_dw != ERROR_SUCCESS) return Failed(l_dw);
    return Succeeded();
}

void CFtpConnection::Close() {
    // Destroys the control connection; a second call finds nothing left and does nothing.
    m_pControl.reset();
}

} // namespace win
