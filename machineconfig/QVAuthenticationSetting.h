#pragma once
// [Authentication] Type of Computer.ini, carried from a backup to the restored PC: kept both as
// the text the file holds and as a flag (the key read as a number above 0).

#include "win/core/Types.h"

#include <string>

class QVAuthenticationSetting {
public:
    // Text at most 259 characters; both empty or false when the file or key is missing.
    void Read(const std::wstring& p_strIniPath);
    // Writes the text, then the flag as "1" or "0" over it, so the file keeps the flag.
    // False, logged with the Win32 code, when the key was not written.
    bool Write(const std::wstring& p_strIniPath) const;

    const std::wstring& GetText() const { return m_strType; }
    bool IsEnabled() const { return m_bAuthentication != win::FALSE; }

private:
    std::wstring m_strType;
    win::BOOL m_bAuthentication = win::FALSE;
};
