/*
 * Reads a file through Win32 handles as a data source for image building. Create opens the file
 * once to prove it readable, records its size and last-write time, and closes it again. The
 * contents then flow through Open, Read and Close, with m_hFile as the state they share: null
 * means closed. Size keeps the value Create saw, even if the file changes before Open.
 */
#include "win/burn/WinFileSource.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/Files.h"

namespace win::burn {

namespace {

HANDLE OpenForReading(const std::wstring& p_strPath) {
    return CreateFile(p_strPath.c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

} // namespace

DWORD WinFileSource::Create(const std::wstring& p_strPath, std::shared_ptr<WinFileSource>& p_out) {
    HANDLE l_h = OpenForReading(p_strPath);
    if (l_h == INVALID_HANDLE_VALUE) return GetLastError();
    std::shared_ptr<WinFileSource> l_p(new WinFileSource);
    l_p->m_strPath = p_strPath;
    LARGE_INTEGER l_size;
    BOOL l_bOk =
        GetFileSizeEx(l_h, &l_size) && GetFileTime(l_h, nullptr, nullptr, &l_p->m_ftLastWrite);
    // The error code is taken before CloseHandle, which could overwrite it.
    DWORD l_dwError = l_bOk ? ERROR_SUCCESS : GetLastError();
    CloseHandle(l_h);
    if (l_dwError) return l_dwError;
    l_p->m_nSize = static_cast<ULONGLONG>(l_size.QuadPart);
    p_out = l_p;
    return ERROR_SUCCESS;
}

WinFileSource::~WinFileSource() {
    Close();
}

DWORD WinFileSource::Open() {
    // Reopening drops an earlier handle first, so it does not leak and reading restarts at the
    // first byte.
    Close();
    m_hFile = OpenForReading(m_strPath);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        // CreateFile reports failure as INVALID_HANDLE_VALUE, but Read and Close test for null.
        m_hFile = nullptr;
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

DWORD WinFileSource::Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead) {
    p_nRead = 0;
    if (!m_hFile) return ERROR_INVALID_HANDLE;
    // At the end of the file ReadFile succeeds with a count of 0, so the caller sees ERROR_SUCCESS
    // and p_nRead 0.
    if (!ReadFile(m_hFile, p_pBuffer, p_nBytes, &p_nRead, nullptr)) return GetLastError();
    return ERROR_SUCCESS;
}

void WinFileSource::Close() {
    if (m_hFile) CloseHandle(m_hFile);
    m_hFile = nullptr;
}

} // namespace win::burn
