#pragma once
// A file of the emulated machine as the data of an image entry, read through CreateFile and
// ReadFile, so that Windows' sharing rules apply: a file another handle holds without read
// sharing cannot be put on a disc.

#include "win/burn/DataSource.h"

#include <memory>

namespace win::burn {

class WinFileSource : public DataSource {
public:
    // Checks that the file opens for reading now and takes its size and time; the Win32 code
    // of the failure otherwise.
    static DWORD Create(const std::wstring& p_strPath, std::shared_ptr<WinFileSource>& p_out);
    ~WinFileSource() override;

    DWORD Open() override;
    DWORD Read(void* p_pBuffer, DWORD p_nBytes, DWORD& p_nRead) override;
    void Close() override;
    ULONGLONG Size() const override { return m_nSize; }
    std::wstring Describe() const override { return m_strPath; }
    FILETIME LastWriteTime() const { return m_ftLastWrite; }

private:
    WinFileSource() = default;
    std::wstring m_strPath;
    ULONGLONG m_nSize = 0;
    FILETIME m_ftLastWrite;
    HANDLE m_hFile = nullptr;
};

} // namespace win::burn
