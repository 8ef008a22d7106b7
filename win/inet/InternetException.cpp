/*
 * Turns a WinInet error code into a throwable object and its text. The constructor copies the
 * server's reply at once, since a later call on the thread may overwrite it before the catcher
 * asks.
 */
#include "win/inet/InternetException.h"

#include "win/core/Errors.h"
#include "win/inet/WinInet.h"

#include <cwchar>

namespace win {

CInternetException::CInternetException(DWORD p_dwError, DWORD_PTR p_dwContext)
    : m_dwError(p_dwError), m_dwContext(p_dwContext) {
    if (p_dwError == ERROR_INTERNET_EXTENDED_ERROR) m_strResponse = inet::LastResponse();
}

std::wstring CInternetException::ErrorMessage() const {
    if (m_dwError == ERROR_INTERNET_EXTENDED_ERROR && !m_strResponse.empty()) return m_strResponse;
    return inet::ErrorText(m_dwError);
}

BOOL CInternetException::GetErrorMessage(wchar_t* p_pszError, UINT p_nMaxError,
                                         UINT* p_pnHelpContext) const {
    if (p_pnHelpContext) *p_pnHelpContext = 0;
    if (!p_pszError || p_nMaxError == 0) return FALSE;
    const std::wstring l_str = ErrorMessage();
    // One place is held back for the NUL: a limit of 4 gives at most three characters.
    const size_t l_n = l_str.size() < p_nMaxError - 1 ? l_str.size() : p_nMaxError - 1;
    std::wmemcpy(p_pszError, l_str.c_str(), l_n);
    p_pszError[l_n] = 0;
    return l_str.empty() ? FALSE : TRUE;
}

} // namespace win
