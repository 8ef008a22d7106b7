#pragma once
// Inside the burning API: a file of the program's ISO track as the data of an image entry,
// read through the track's own handle and data callback.

#include "win/burn/DataSource.h"
#include "win/burn/nero/NeroIso.h"

#include <memory>
#include <string>

namespace win::nero {

class NeroTrackSource : public burn::DataSource {
public:
    // Takes the handle; p_nSize is the length the entry reports.
    NeroTrackSource(CNeroIsoHandle* p_pHandle, ULONGLONG p_nSize);
    ~NeroTrackSource() override;
    NeroTrackSource(const NeroTrackSource&) = delete;
    NeroTrackSource& operator=(const NeroTrackSource&) = delete;

    DWORD Open() override;
    DWORD Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead) override;
    void Close() override;
    ULONGLONG Size() const override { return m_nSize; }
    std::wstring Describe() const override { return m_strName; }

private:
    std::unique_ptr<CNeroIsoHandle> m_pHandle;
    std::unique_ptr<CNeroDataCallback> m_pData;
    ULONGLONG m_nSize;
    std::wstring m_strName;
};

} // namespace win::nero
