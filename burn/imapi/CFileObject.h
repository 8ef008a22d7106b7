#pragma once
// A file of the staging folder with the stream the image reads it through.

#include "burn/imapi/CBaseObject.h"
#include "win/com/Stream.h"

#include <memory>

namespace burn {

class CFileObject : public CBaseObject {
public:
    explicit CFileObject(const std::wstring& p_strPath) : CBaseObject(p_strPath) {}
    // 0 for an empty file or one whose status cannot be read; else whole 2048-byte sectors
    // and one more (a file of exactly 2048 bytes counts 4096).
    win::ULONGLONG GetSizeOnDisc() const override;
    // Opened on first use; null when the file cannot be opened (GetStreamError says why).
    std::shared_ptr<win::IStream> GetStream();
    win::HRESULT GetStreamError() const { return m_hrStream; }

private:
    std::shared_ptr<win::IStream> m_pStream;
    win::HRESULT m_hrStream = win::S_OK;
};

} // namespace burn
