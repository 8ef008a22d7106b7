/*
 * Captures the last Winsock error and the name of the failed operation, logs both at once, and
 * formats them as text on request.
 */
#include "network/sockets/CBlockingSocketException.h"

#include "foundation/log/Log.h"
#include "win/net/Winsock.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <cwchar>

namespace net {

// The error code is the first member to be initialised, so it is read before the text conversion
// or the log call could change it.
CBlockingSocketException::CBlockingSocketException(const char* p_pszOperation)
    : m_nError(win::WSAGetLastError()),
      m_strOperation(win::text::AnsiToWide(p_pszOperation ? p_pszOperation : "")) {
    QV_LOG_ERROR(L"Error " + std::to_wstring(m_nError) + L": " + m_strOperation);
}

CBlockingSocketException::~CBlockingSocketException() = default;

win::BOOL CBlockingSocketException::GetErrorMessage(wchar_t* p_pszError, win::UINT p_nMaxChars,
                                                    win::UINT*) const {
    if (!p_pszError || p_nMaxChars == 0) return win::TRUE;
    std::wstring l_str = m_strOperation + L" error";
    if (m_nError != 0) l_str += L" #" + std::to_wstring(m_nError);
    // One place is kept for the terminating zero: "Connect error #10061" has 20 characters, and
    // with p_nMaxChars 10 the caller gets "Connect e".
    size_t l_nCopy = std::min<size_t>(l_str.size(), p_nMaxChars - 1);
    std::wmemcpy(p_pszError, l_str.data(), l_nCopy);
    p_pszError[l_nCopy] = L'\0';
    return win::TRUE;
}

} // namespace net
