/*
 * Passes the bytes of a libburn source on to the reader and turns failures found while they are
 * produced into read errors. Entries note a failure through Record, and Read looks it up under the
 * same mutex. The size taken at construction and the running position decide when the image is
 * complete, and whether the destructor still has to cancel the source.
 */
#include "win/burn/ImageStream.h"

#include "win/core/Errors.h"

#include <libburn/libburn.h>

#include <algorithm>

namespace win::burn {

namespace {
::burn::burn_source* SourceOf(void* p_p) {
    return static_cast<::burn::burn_source*>(p_p);
}
} // namespace

void ImageFailure::Record(DWORD p_dwError, const std::wstring& p_strPath,
                          const std::wstring& p_strWhy) {
    std::lock_guard<std::mutex> l_lock(mutex);
    if (dwError) return; // the first failure is the one to name
    // Zero stands for "no failure" in dwError, so a failure reported without a code must get one
    // or Read would miss it.
    dwError = p_dwError ? p_dwError : ERROR_READ_FAULT;
    strPath = p_strPath;
    strWhy = p_strWhy;
}

std::wstring ImageFailure::Describe() const {
    return strWhy.empty() ? strPath : strPath + L": " + strWhy;
}

ImageStream::ImageStream(void* p_pSource, std::shared_ptr<ImageFailure> p_pFailure)
    : m_pSource(p_pSource), m_pFailure(std::move(p_pFailure)) {
    m_nSize = static_cast<ULONGLONG>(SourceOf(m_pSource)->get_size(SourceOf(m_pSource)));
}

ImageStream::~ImageStream() {
    // Ends the producing thread of the image library when the image was not read to its end.
    ::burn::burn_source* l_pSource = SourceOf(m_pSource);
    // Only sources of version 1 and up have the cancel member, so the version is tested before the
    // pointer.
    if (l_pSource->version > 0 && l_pSource->cancel && m_nPosition < m_nSize)
        l_pSource->cancel(l_pSource);
    ::burn::burn_source_free(l_pSource);
}

DWORD ImageStream::Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead, std::wstring& p_strError) {
    p_nRead = 0;
    auto l_fail = [&]() -> DWORD {
        std::lock_guard<std::mutex> l_lock(m_pFailure->mutex);
        if (!m_pFailure->dwError) return ERROR_SUCCESS;
        p_strError = m_pFailure->Describe();
        return m_pFailure->dwError;
    };
    auto* l_p = static_cast<unsigned char*>(p_pBuffer);
    while (p_nRead < p_nBytes && m_nPosition < m_nSize) {
        // Never past the end: the image library answers a read it cannot fill whole with
        // nothing, which would lose the image's last bytes.
        int l_nWant = static_cast<int>(
            std::min<ULONGLONG>({p_nBytes - p_nRead, 65536, m_nSize - m_nPosition}));
        ::burn::burn_source* l_pSource = SourceOf(m_pSource);
        // With 150000 bytes left, a request for 100000 asks for 65536 and then 34464; the next
        // such request asks for 50000.
        int l_n = l_pSource->read ? l_pSource->read(l_pSource, l_p + p_nRead, l_nWant)
                                  : l_pSource->read_xt(l_pSource, l_p + p_nRead, l_nWant);
        if (l_n < 0) {
            if (DWORD l_dw = l_fail()) return l_dw;
            p_strError = L"the image could not be produced";
            return ERROR_READ_FAULT;
        }
        // Nothing delivered before m_nSize is reached means a short image, never a normal end.
        if (l_n == 0) {
            if (DWORD l_dw = l_fail()) return l_dw;
            p_strError = L"the image ended before its length";
            return ERROR_READ_FAULT;
        }
        p_nRead += static_cast<DWORD>(l_n);
        m_nPosition += static_cast<ULONGLONG>(l_n);
    }
    // A recorded failure need not stop the bytes, so the read that reaches the end asks once more
    // and fails even though it filled the buffer.
    if (m_nPosition >= m_nSize || p_nRead == 0) {
        if (DWORD l_dw = l_fail()) return l_dw;
    }
    return ERROR_SUCCESS;
}

} // namespace win::burn
