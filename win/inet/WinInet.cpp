/*
 * Holds the last server reply and gives it out in WinInet's manner, beside fixed texts for error
 * codes. The reply is stored per thread, so it has to be read on the thread that made the failing
 * call; another thread sees its own.
 */
#include "win/inet/WinInet.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"

#include <cwchar>

namespace win {

namespace {
thread_local std::wstring t_strLastResponse;
} // namespace

namespace inet {

// The reference is to the live string: the next SetLastResponse on this thread changes it, so copy
// it to keep it.
const std::wstring& LastResponse() {
    return t_strLastResponse;
}

void SetLastResponse(const std::wstring& p_strReply) {
    t_strLastResponse = p_strReply;
}

std::wstring ErrorText(DWORD p_dwError) {
    switch (p_dwError) {
    case ERROR_INTERNET_TIMEOUT:
        return L"The operation timed out";
    case ERROR_INTERNET_EXTENDED_ERROR:
        return L"An extended error was returned from the server";
    case ERROR_INTERNET_INVALID_URL:
        return L"The URL is invalid";
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return L"The server name or address could not be resolved";
    case ERROR_INTERNET_LOGIN_FAILURE:
        return L"The login request was denied";
    case ERROR_INTERNET_OPERATION_CANCELLED:
        return L"The operation was canceled";
    case ERROR_INTERNET_CANNOT_CONNECT:
        return L"A connection with the server could not be established";
    case ERROR_INTERNET_CONNECTION_ABORTED:
        return L"The connection with the server was terminated abnormally";
    case ERROR_INTERNET_CONNECTION_RESET:
        return L"The connection with the server was reset";
    case ERROR_FTP_TRANSFER_IN_PROGRESS:
        return L"There is already an FTP request in progress on this session";
    case ERROR_FTP_DROPPED:
        return L"The FTP operation was not completed because the session was aborted";
    // CInternetException::GetErrorMessage returns FALSE on this empty text.
    default:
        return L"";
    }
}

} // namespace inet

BOOL InternetGetLastResponseInfo(DWORD* p_pdwError, wchar_t* p_pszBuffer, DWORD* p_pnLength) {
    if (!p_pnLength) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (p_pdwError) *p_pdwError = 0;
    const std::wstring& l_str = t_strLastResponse;
    // The NUL needs a place too, hence "<=": for a reply of 17 characters a length of 17 fails and
    // becomes 18. On success the length written back leaves the NUL out, so it is 17.
    if (!p_pszBuffer || *p_pnLength <= l_str.size()) {
        *p_pnLength = static_cast<DWORD>(l_str.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    std::wmemcpy(p_pszBuffer, l_str.c_str(), l_str.size() + 1);
    *p_pnLength = static_cast<DWORD>(l_str.size());
    return TRUE;
}

} // namespace win
