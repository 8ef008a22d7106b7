/*
 * Opens a file for sequential reading, serves it in blocks and closes it on destruction.
 */
#include "burn/nero/CDemoReadCallback.h"

#include "win/core/Handles.h"
#include "win/fs/Files.h"

CDemoReadCallback::CDemoReadCallback(const std::wstring& p_strPath) {
    m_hFile = win::CreateFile(p_strPath.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                              win::OPEN_EXISTING, win::FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

CDemoReadCallback::~CDemoReadCallback() {
    if (IsOpen()) win::CloseHandle(m_hFile);
}

// A 5000-byte file read in blocks of 2048 gives 2048, 2048 and 904, and the last sets the end. One
// of 4096 bytes needs a third read, returning 0, to do so.
win::DWORD CDemoReadCallback::ReadData(win::BYTE* p_pBuffer, win::DWORD p_nSize) {
    if (!IsOpen() || m_bEof || m_bError) return 0;
    win::DWORD l_nRead = 0;
    if (!win::ReadFile(m_hFile, p_pBuffer, p_nSize, &l_nRead, nullptr)) {
        m_bError = true;
        return 0;
    }
    // As a stream's end-of-file flag: set once a read came back short.
    if (l_nRead < p_nSize) m_bEof = true;
    return l_nRead;
}

win::BOOL CDemoReadCallback::AtEnd() {
    if (!IsOpen()) return win::FALSE;
    return m_bEof ? win::TRUE : win::FALSE;
}
