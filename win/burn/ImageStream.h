#pragma once
// A finished disc image: its length is known, its bytes are produced while they are read, so
// the image is never held in memory or in a temporary file. Read it once, in order.

#include "win/burn/ImageSource.h"

#include <memory>
#include <mutex>
#include <string>

namespace win::burn {

// Failures of the files of an image, found while the image is produced on the library's
// thread; shared by the image and its entries.
struct ImageFailure {
    std::mutex mutex;
    DWORD dwError = 0;
    std::wstring strPath;
    std::wstring strWhy;
    void Record(DWORD p_dwError, const std::wstring& p_strPath, const std::wstring& p_strWhy);
    // "path: why", or the path alone; under the lock.
    std::wstring Describe() const;
};

class ImageStream : public ImageSource {
public:
    // p_pSource: the recording library's data source of the image; the stream owns it.
    ImageStream(void* p_pSource, std::shared_ptr<ImageFailure> p_pFailure);
    ~ImageStream() override;
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    ULONGLONG Size() override { return m_nSize; }
    // A file that could not be read, or that changed its length, fails the read that would
    // end the image (p_strError names the file and why): its bytes on the disc would be
    // wrong, and a disc that lacks data must not count as written.
    DWORD Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead, std::wstring& p_strError) override;
    // Bytes handed out so far.
    ULONGLONG Position() const { return m_nPosition; }
    // The library source, for a writer of the same library that takes it directly.
    void* LibrarySource() const { return m_pSource; }

private:
    void* m_pSource;
    std::shared_ptr<ImageFailure> m_pFailure;
    ULONGLONG m_nSize = 0;
    ULONGLONG m_nPosition = 0;
};

} // namespace win::burn
