/*
 * Presents a finished image as an IStream and reports its size in blocks. The result object
 * creates one stream and hands out that same object on each request. DiscFormat2Data::Write
 * recognises its type and takes the image from it, while other readers use Read and Stat.
 */
#include "win/burn/imapi/FileSystemImageResult.h"

#include "win/burn/Media.h"
#include "win/core/Errors.h"

namespace win {

// A short read is S_FALSE: asking for 2048 bytes with 500 left stores 500. The count is stored
// before the error check, so it is set on failure too.
HRESULT ImageResultStream::Read(void* p_pv, ULONG p_cb, ULONG* p_pcbRead) {
    DWORD l_nRead = 0;
    std::wstring l_strError;
    DWORD l_dw = m_pImage->Read(p_pv, p_cb, l_nRead, l_strError);
    if (p_pcbRead) *p_pcbRead = l_nRead;
    if (l_dw) return HRESULT_FROM_WIN32(l_dw);
    return l_nRead == p_cb ? S_OK : S_FALSE;
}

// The flag is ignored: the name is cleared in either case.
HRESULT ImageResultStream::Stat(STATSTG* p_pStat, DWORD) {
    if (!p_pStat) return E_POINTER;
    p_pStat->cbSize = m_pImage->Size();
    p_pStat->strName.clear();
    return S_OK;
}

FileSystemImageResult::FileSystemImageResult(std::shared_ptr<burn::ImageStream> p_pImage)
    : m_pStream(std::make_shared<ImageResultStream>(std::move(p_pImage))) {}

HRESULT FileSystemImageResult::get_ImageStream(std::shared_ptr<IStream>* p_ppStream) {
    if (!p_ppStream) return E_POINTER;
    *p_ppStream = m_pStream;
    return S_OK;
}

HRESULT FileSystemImageResult::get_TotalBlocks(LONG* p_pnBlocks) {
    if (!p_pnBlocks) return E_POINTER;
    *p_pnBlocks = static_cast<LONG>(m_pStream->Image()->Size() / burn::kSectorBytes);
    return S_OK;
}

HRESULT FileSystemImageResult::get_BlockSize(LONG* p_pnBytes) {
    if (!p_pnBytes) return E_POINTER;
    *p_pnBytes = static_cast<LONG>(burn::kSectorBytes);
    return S_OK;
}

} // namespace win
