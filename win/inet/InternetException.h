#pragma once
// CInternetException: what the internet classes throw where MFC throws, as a pointer to a heap
// object the catcher ends with Delete():
//
//   try { l_pConnection = l_session.GetFtpConnection(...); }
//   catch (win::CInternetException* l_pEx) { Log(l_pEx->m_dwError); l_pEx->Delete(); }

#include "win/core/Types.h"

#include <string>

namespace win {

class CInternetException {
public:
    // For ERROR_INTERNET_EXTENDED_ERROR the thread's last server answer is kept with it.
    CInternetException(DWORD p_dwError, DWORD_PTR p_dwContext = 1);
    CInternetException(const CInternetException&) = delete;
    CInternetException& operator=(const CInternetException&) = delete;
    virtual ~CInternetException() = default;

    // WinInet's text of the code; for ERROR_INTERNET_EXTENDED_ERROR the server's answer.
    // Cut to fit p_nMaxError characters with the NUL; FALSE when there is no text or buffer.
    BOOL GetErrorMessage(wchar_t* p_pszError, UINT p_nMaxError,
                         UINT* p_pnHelpContext = nullptr) const;
    // The same text whole.
    std::wstring ErrorMessage() const;
    void Delete() { delete this; }

    DWORD m_dwError;
    DWORD_PTR m_dwContext;

private:
    std::wstring m_strResponse;
};

} // namespace win
