#pragma once
// The finished file-system image: the stream the data-disc format writes.

#include "win/burn/ImageStream.h"
#include "win/burn/imapi/ImapiTypes.h"
#include "win/com/Stream.h"

#include <memory>

namespace win {

// The image as a stream; the writer takes the image behind it directly.
class ImageResultStream : public IStream {
public:
    explicit ImageResultStream(std::shared_ptr<burn::ImageStream> p_pImage)
        : m_pImage(std::move(p_pImage)) {}
    HRESULT Read(void* p_pv, ULONG p_cb, ULONG* p_pcbRead) override;
    HRESULT Stat(STATSTG* p_pStat, DWORD p_dwStatFlag) override;
    const std::shared_ptr<burn::ImageStream>& Image() const { return m_pImage; }

private:
    std::shared_ptr<burn::ImageStream> m_pImage;
};

class FileSystemImageResult {
public:
    explicit FileSystemImageResult(std::shared_ptr<burn::ImageStream> p_pImage);
    HRESULT get_ImageStream(std::shared_ptr<IStream>* p_ppStream);
    HRESULT get_TotalBlocks(LONG* p_pnBlocks);
    HRESULT get_BlockSize(LONG* p_pnBytes);

private:
    std::shared_ptr<ImageResultStream> m_pStream;
};

} // namespace win
