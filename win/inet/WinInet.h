#pragma once
// The WinInet values the internet classes take, and the server's last answer of the calling
// thread (InternetGetLastResponseInfo), which a caller reads after ERROR_INTERNET_EXTENDED_ERROR.

#include "win/core/Types.h"

#include <string>

namespace win {

using INTERNET_PORT = WORD;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD FTP_TRANSFER_TYPE_ASCII = 0x1;
constexpr DWORD FTP_TRANSFER_TYPE_BINARY = 0x2;
constexpr DWORD INTERNET_FLAG_PASSIVE = 0x08000000;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
// Milliseconds, as SetOption takes them.
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// The last answer of an FTP server to this thread: its reply line ("550 No such file."),
// *p_pdwError 0. With a buffer too small (or none) the length needed goes to *p_pnLength and
// the call fails with ERROR_INSUFFICIENT_BUFFER.
BOOL InternetGetLastResponseInfo(DWORD* p_pdwError, wchar_t* p_pszBuffer, DWORD* p_pnLength);

namespace inet {
// The reply InternetGetLastResponseInfo gives, and the call that sets it.
const std::wstring& LastResponse();
void SetLastResponse(const std::wstring& p_strReply);
// WinInet's text for one of its codes ("The login request was denied"); empty for another.
std::wstring ErrorText(DWORD p_dwError);
} // namespace inet

} // namespace win
