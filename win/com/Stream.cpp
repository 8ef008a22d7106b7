/*
 * Opens a file as an IStream by translating STGM mode bits into CreateFile's access, sharing,
 * disposition and flags. The resulting FileStream owns the handle, and its methods pass straight
 * on to the Win32 file calls, turning their last error into an HRESULT. Read and Write give no
 * offset of their own: they work at the handle's file position, which Seek moves.
 */
#include "win/com/Stream.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/Files.h"
#include "win/machine/PathMap.h"

#include <vector>

namespace win {

namespace {

class FileStream : public IStream {
public:
    FileStream(HANDLE p_hFile, std::wstring p_strPath)
        : m_hFile(p_hFile), m_strPath(std::move(p_strPath)) {}
    // The stream is the handle's owner, so the file stays open until the last shared_ptr to the
    // stream is gone.
    ~FileStream() override { CloseHandle(m_hFile); }

    HRESULT Read(void* p_pv, ULONG p_cb, ULONG* p_pcbRead) override {
        DWORD l_nRead = 0;
        if (!ReadFile(m_hFile, p_pv, p_cb, &l_nRead, nullptr)) {
            if (p_pcbRead) *p_pcbRead = l_nRead;
            return HRESULT_FROM_WIN32(GetLastError());
        }
        if (p_pcbRead) *p_pcbRead = l_nRead;
        // A short read is S_FALSE, which SUCCEEDED also accepts; a caller has to look at the count
        // to notice the end of the file.
        return l_nRead == p_cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* p_pv, ULONG p_cb, ULONG* p_pcbWritten) override {
        DWORD l_nWritten = 0;
        BOOL l_bOk = WriteFile(m_hFile, p_pv, p_cb, &l_nWritten, nullptr);
        // The count is handed out before the result is checked, so the caller also gets it when
        // the write fails.
        if (p_pcbWritten) *p_pcbWritten = l_nWritten;
        return l_bOk ? S_OK : HRESULT_FROM_WIN32(GetLastError());
    }
    HRESULT Seek(LONGLONG p_nMove, DWORD p_dwOrigin, ULONGLONG* p_pnNewPosition) override {
        LARGE_INTEGER l_move, l_new;
        l_move.QuadPart = p_nMove;
        if (!SetFilePointerEx(m_hFile, l_move, &l_new, p_dwOrigin))
            return HRESULT_FROM_WIN32(GetLastError());
        if (p_pnNewPosition) *p_pnNewPosition = static_cast<ULONGLONG>(l_new.QuadPart);
        return S_OK;
    }
    HRESULT Stat(STATSTG* p_pStat, DWORD p_dwStatFlag) override {
        if (!p_pStat) return E_POINTER;
        LARGE_INTEGER l_size;
        if (!GetFileSizeEx(m_hFile, &l_size)) return HRESULT_FROM_WIN32(GetLastError());
        p_pStat->cbSize = static_cast<ULONGLONG>(l_size.QuadPart);
        GetFileTime(m_hFile, nullptr, nullptr, &p_pStat->mtime);
        if (!(p_dwStatFlag & STATFLAG_NONAME)) {
            // The name is the last element of the path, without its folders; a path that splits
            // into no elements is given whole.
            std::vector<std::wstring> l_elements = path::SplitElements(m_strPath);
            p_pStat->strName = l_elements.empty() ? m_strPath : l_elements.back();
        }
        return S_OK;
    }

private:
    HANDLE m_hFile;
    std::wstring m_strPath;
};

} // namespace

HRESULT SHCreateStreamOnFileEx(const wchar_t* p_pszFile, DWORD p_grfMode, DWORD p_dwAttributes,
                               BOOL p_fCreate, IStream* p_pTemplate,
                               std::shared_ptr<IStream>* p_ppStream) {
    if (!p_pszFile || !p_ppStream) return E_INVALIDARG;
    // Cleared before the other checks, so that a failure from here on leaves the caller with a
    // null stream and not an old one.
    p_ppStream->reset();
    if (p_pTemplate) return E_INVALIDARG; // templates are not supported, as on Windows
    // STGM_READ is 0 and has no bit to test, so reading is the default that the two other modes
    // replace.
    DWORD l_dwAccess = GENERIC_READ;
    if ((p_grfMode & 3) == STGM_WRITE) l_dwAccess = GENERIC_WRITE;
    if ((p_grfMode & 3) == STGM_READWRITE) l_dwAccess = GENERIC_READ | GENERIC_WRITE;
    DWORD l_dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // The sharing mode is a number within these bits, not a set of flags: 0x30 (deny read)
    // contains the bits of 0x10 and 0x20, so the field must be compared whole. Mode 0x21 asks for
    // writing and lets others only read. No sharing mode at all counts as STGM_SHARE_DENY_NONE.
    switch (p_grfMode & 0x70) {
    case STGM_SHARE_EXCLUSIVE:
        l_dwShare = 0;
        break;
    case STGM_SHARE_DENY_WRITE:
        l_dwShare = FILE_SHARE_READ;
        break;
    case STGM_SHARE_DENY_READ:
        l_dwShare = FILE_SHARE_WRITE;
        break;
    default:
        break;
    }
    DWORD l_dwDisposition = OPEN_EXISTING;
    // STGM_CREATE matters only together with p_fCreate: it replaces an existing file, while
    // without it an existing file makes the call fail.
    if (p_fCreate) l_dwDisposition = (p_grfMode & STGM_CREATE) ? CREATE_ALWAYS : CREATE_NEW;
    DWORD l_dwFlags = p_dwAttributes ? p_dwAttributes : FILE_ATTRIBUTE_NORMAL;
    // As on Windows, the file goes when the stream is released; until then the stream holds
    // DELETE access, which keeps out every other open that does not share delete.
    if (p_grfMode & STGM_DELETEONRELEASE) {
        l_dwAccess |= DELETE;
        l_dwFlags |= FILE_FLAG_DELETE_ON_CLOSE;
    }
    HANDLE l_h =
        CreateFile(p_pszFile, l_dwAccess, l_dwShare, nullptr, l_dwDisposition, l_dwFlags, nullptr);
    if (l_h == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    *p_ppStream = std::make_shared<FileStream>(l_h, p_pszFile);
    return S_OK;
}

} // namespace win
