#pragma once
// Streams of bytes (IStream) and the shell's stream on a file of the machine.

#include "win/com/ComTypes.h"

#include <memory>
#include <string>

namespace win {

constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG {
    std::wstring strName; // empty with STATFLAG_NONAME
    ULONGLONG cbSize = 0;
    FILETIME mtime;
};

class IStream {
public:
    virtual ~IStream() = default;
    // S_OK when p_cb bytes were read, S_FALSE when fewer (the end).
    virtual HRESULT Read(void* p_pv, ULONG p_cb, ULONG* p_pcbRead) = 0;
    virtual HRESULT Write(const void* p_pv, ULONG p_cb, ULONG* p_pcbWritten) { return E_NOTIMPL; }
    virtual HRESULT Seek(LONGLONG p_nMove, DWORD p_dwOrigin, ULONGLONG* p_pnNewPosition) {
        return E_NOTIMPL;
    }
    virtual HRESULT Stat(STATSTG* p_pStat, DWORD p_dwStatFlag) = 0;
};

// A stream on the file; with p_fCreate FALSE the file must exist. With STGM_DELETEONRELEASE
// the file is deleted when the stream is released, and while the stream lives no open that
// does not share delete (FILE_SHARE_DELETE) succeeds. Failures are the file's Win32 code as an
// HRESULT.
HRESULT SHCreateStreamOnFileEx(const wchar_t* p_pszFile, DWORD p_grfMode, DWORD p_dwAttributes,
                               BOOL p_fCreate, IStream* p_pTemplate,
                               std::shared_ptr<IStream>* p_ppStream);

} // namespace win
