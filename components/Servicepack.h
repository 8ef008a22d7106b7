#pragma once
// The service pack of a folder (on the PC or inside a backup, also on an FTP target): found
// when the folder holds "InstallSp.ini", whose [Servicepack] Version is its version. The file
// is read once, on the first question.

#include "foundation/version/GVersionInfo.h"

#include <string>

namespace cfg {

class Servicepack {
public:
    // A backslash is appended to a folder without one. An empty folder is never valid and
    // reads nothing.
    explicit Servicepack(const std::wstring& p_strFolder);

    bool IsValid();
    // 0.0.0.0 (not valid) when there is no service pack or its version cannot be read.
    GVersionInfo GetVersion();
    const std::wstring& GetFolder() const { return m_strSPFolder; }

    // Copies "<folder>InstallSp.ini" through the copy library into a temporary folder of its
    // own (removed afterwards) and reads the version from the copy.
    void ReadInfo();

private:
    std::wstring m_strSPFolder;
    bool m_bRead = false;
    bool m_bValid = false;
    GVersionInfo m_Version;
};

} // namespace cfg
