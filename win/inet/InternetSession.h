#pragma once
// CInternetSession: the program's internet session, the maker of its FTP connections.
//
//   win::CInternetSession l_session(L"Quovane", 1);
//   win::CFtpConnection* l_pFtp = l_session.GetFtpConnection(L"10.10.10.1", L"user", L"pw",
//                                                            21, TRUE); // throws on failure
//   ...; l_pFtp->Close(); delete l_pFtp;
//
// The server's address goes through the machine's network map (machine.ini [Network], and a
// device's subnet rule), so only loopback endpoints are ever reached. Every connection is
// passive and every transfer binary: active mode and ASCII transfers are not emulated.

#include "win/core/Types.h"
#include "win/inet/FtpConnection.h"
#include "win/inet/InternetException.h"
#include "win/inet/WinInet.h"

#include <string>

namespace win {

class CInternetSession {
public:
    explicit CInternetSession(const wchar_t* p_pszAgent = nullptr, DWORD_PTR p_dwContext = 1,
                              DWORD p_dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG);
    virtual ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // Connects and logs on; the caller owns the connection. Throws a CInternetException* with
    // ERROR_INTERNET_CANNOT_CONNECT (no server there), ERROR_INTERNET_TIMEOUT (one that does not
    // answer), ERROR_INTERNET_LOGIN_FAILURE, ERROR_INTERNET_NAME_NOT_RESOLVED (no address), or
    // ERROR_INTERNET_EXTENDED_ERROR when the server gives no folder for PWD.
    CFtpConnection* GetFtpConnection(const wchar_t* p_pszServer,
                                     const wchar_t* p_pszUserName = nullptr,
                                     const wchar_t* p_pszPassword = nullptr,
                                     INTERNET_PORT p_nPort = INTERNET_DEFAULT_FTP_PORT,
                                     BOOL p_bPassive = FALSE);
    // INTERNET_OPTION_CONNECT_TIMEOUT and INTERNET_OPTION_RECEIVE_TIMEOUT, in milliseconds (at
    // least one second is kept), for the connections made afterwards.
    BOOL SetOption(DWORD p_dwOption, DWORD p_dwValue);
    // Nothing of the session outlives it; connections made stay the caller's.
    void Close() {}

    const std::wstring& GetAgent() const { return m_strAgent; }
    DWORD_PTR GetContext() const { return m_dwContext; }

private:
    std::wstring m_strAgent;
    DWORD_PTR m_dwContext;
    long m_nConnectSeconds = 60;
    long m_nReceiveSeconds = 60;
};

} // namespace win
