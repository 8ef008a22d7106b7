#pragma once
// A fresh folder of one's own in the temporary folder (%TEMP%, prefix "qvn"), removed with its
// contents when the object goes: a file taken through it leaves nothing behind.

#include <string>

namespace qvfile {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With a trailing "\"; empty when no folder could be made.
    const std::wstring& Path() const { return m_strPath; }

private:
    std::wstring m_strPath;
};

// Copies one file (on a drive, a share or an FTP server) into a folder through the copy
// library and waits for it, pumping messages; false with the library's error text.
bool CopyFileInto(const std::wstring& p_strFile, const std::wstring& p_strFolder,
                  std::wstring& p_strError);

} // namespace qvfile
