#pragma once
// The backup job for backups of older program builds (build 99 and lower), whose layout was
// flatter: each source lies in the section folder under its last path element.

#include "backup/QVBackup.h"

class QVBackupCompatibility : public QVBackup {
public:
    std::wstring GetBackupFileName(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                                   const std::wstring& p_strFTP,
                                   const std::wstring& p_strSubdir) override;
};

// False only when the text is exactly that one character.
bool IsNotChar(const std::wstring& p_strText, wchar_t p_ch);
