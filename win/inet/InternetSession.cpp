/*
 * Opens FTP connections for a session. GetFtpConnection resolves the server to an endpoint, logs
 * on over a control object, hands that object to a new connection and starts it; a failing step
 * leaves through Throw, which also sets the last error. Timeouts are read when the control object
 * is made, so SetOption has to come first.
 */
#include "win/inet/InternetSession.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/inet/FtpControl.h"
#include "win/net/AddressMap.h"
#include "win/text/Encoding.h"

#include <memory>

namespace win {

namespace {

[[noreturn]] void Throw(DWORD p_dwError, DWORD_PTR p_dwContext) {
    SetLastError(p_dwError);
    throw new CInternetException(p_dwError, p_dwContext);
}

// Address lookup reports Winsock codes, while callers of the session expect WinInet ones.
DWORD FromAddressMap(DWORD p_dwError) {
    switch (p_dwError) {
    case WSAETIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case WSAEINVAL:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    default:
        return ERROR_INTERNET_CANNOT_CONNECT;
    }
}

} // namespace

CInternetSession::CInternetSession(const wchar_t* p_pszAgent, DWORD_PTR p_dwContext, DWORD)
    : m_strAgent(p_pszAgent ? p_pszAgent : L""), m_dwContext(p_dwContext) {}

CInternetSession::~CInternetSession() {
    Close();
}

BOOL CInternetSession::SetOption(DWORD p_dwOption, DWORD p_dwValue) {
    // Rounds down to whole seconds, with one as the floor: 2500 gives 2, and both 999 and 0 give
    // 1.
    const long l_nSeconds = p_dwValue < 1000 ? 1 : static_cast<long>(p_dwValue / 1000);
    switch (p_dwOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        m_nConnectSeconds = l_nSeconds;
        return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
        m_nReceiveSeconds = l_nSeconds;
        return TRUE;
    default:
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
}

CFtpConnection* CInternetSession::GetFtpConnection(const wchar_t* p_pszServer,
                                                   const wchar_t* p_pszUserName,
                                                   const wchar_t* p_pszPassword,
                                                   INTERNET_PORT p_nPort, BOOL) {
    // Clears the reply of an earlier call, so a failure before the server answers does not show
    // old text.
    inet::SetLastResponse(L"");
    const std::wstring l_strServer = p_pszServer ? p_pszServer : L"";
    net::Endpoint l_endpoint;
    const DWORD l_dwMap = net::ResolveEndpoint(l_strServer, p_nPort, l_endpoint);
    if (l_dwMap != ERROR_SUCCESS) Throw(FromAddressMap(l_dwMap), m_dwContext);
    // WinInet logs on anonymously when no user is given.
    const std::string l_strUser =
        p_pszUserName && *p_pszUserName ? text::WideToUtf8(p_pszUserName) : "anonymous";
    const std::string l_strPassword = p_pszPassword ? text::WideToUtf8(p_pszPassword) : "";
    auto l_pControl = std::make_unique<inet::FtpControl>(l_endpoint, l_strUser, l_strPassword,
                                                         m_nConnectSeconds, m_nReceiveSeconds);
    // Taken before the move below, because l_pControl cannot be used after it and LastReply is
    // still needed.
    inet::FtpControl& l_control = *l_pControl;
    DWORD l_dw = l_control.LogOn();
    auto l_pConnection = std::make_unique<CFtpConnection>(l_strServer, std::move(l_pControl));
    if (l_dw == ERROR_SUCCESS) l_dw = l_pConnection->Start();
    if (l_dw != ERROR_SUCCESS) {
        // Must precede Throw: the exception's constructor copies this reply for
        // ERROR_INTERNET_EXTENDED_ERROR.
        inet::SetLastResponse(text::Utf8ToWide(l_control.LastReply()));
        Throw(l_dw, m_dwContext);
    }
    return l_pConnection.release();
}

} // namespace win
