#pragma once
// The account the program runs under, and whether it holds an administrator's rights.

#include "win/core/Types.h"

#include <string>

class QVCurrentUser {
public:
    // Reads the names from the running thread's token; both stay empty when that fails.
    QVCurrentUser();

    const std::wstring& GetUserName() const { return m_strUserName; }
    const std::wstring& GetDomain() const { return m_strDomain; }

    // The token's user and its domain, into buffers of the given characters.
    static bool ReadFromToken(wchar_t* p_pszName, win::DWORD p_cchName, wchar_t* p_pszDomain,
                              win::DWORD p_cchDomain);
    // Whether the caller's token is granted access by a descriptor that grants it to
    // BUILTIN\Administrators alone; false whenever a step fails (a filtered token too).
    static bool IsUserAdmin();

private:
    std::wstring m_strUserName;
    std::wstring m_strDomain;
};
