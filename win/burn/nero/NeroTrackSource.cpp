/*
 * Presents one file of the ISO track as a DataSource. The constructor takes ownership of the
 * handle and reads its name once; Open gets a data callback from the handle, Read pulls bytes
 * through it and Close drops it. Read fails with ERROR_INVALID_HANDLE before Open and after Close.
 */
#include "win/burn/nero/NeroTrackSource.h"

#include "win/core/Errors.h"
#include "win/text/Encoding.h"

#include <vector>

namespace win::nero {

NeroTrackSource::NeroTrackSource(CNeroIsoHandle* p_pHandle, ULONGLONG p_nSize)
    : m_pHandle(p_pHandle), m_nSize(p_nSize) {
    if (!m_pHandle) return;
    const int l_nLength = m_pHandle->GetFileName(nullptr, 0);
    std::vector<char> l_name(static_cast<size_t>(l_nLength > 0 ? l_nLength : 0) * 2 + 1);
    m_pHandle->GetFileName(l_name.data(), static_cast<int>(l_name.size()));
    m_strName = text::AnsiToWide(l_name.data());
}

NeroTrackSource::~NeroTrackSource() = default;

DWORD NeroTrackSource::Open() {
    if (!m_pHandle) return ERROR_INVALID_HANDLE;
    m_pData.reset(m_pHandle->Open());
    return m_pData ? ERROR_SUCCESS : ERROR_OPEN_FAILED;
}

DWORD NeroTrackSource::Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead) {
    p_nRead = 0;
    if (!m_pData) return ERROR_INVALID_HANDLE;
    // ReadData may give less than was asked, so the loop goes on until the buffer is full or the
    // data end. At the end the call still succeeds, with p_nRead below p_nBytes.
    while (p_nRead < p_nBytes && !m_pData->AtEnd()) {
        const DWORD l_n =
            m_pData->ReadData(static_cast<BYTE*>(p_pBuffer) + p_nRead, p_nBytes - p_nRead);
        if (m_pData->Failed()) return ERROR_READ_FAULT;
        if (l_n == 0) break;
        p_nRead += l_n;
    }
    return ERROR_SUCCESS;
}

void NeroTrackSource::Close() {
    m_pData.reset();
}

} // namespace win::nero
