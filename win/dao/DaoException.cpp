/*
 * Keeps the description twice, as UTF-8 for what() and as wide text in the error info, from which
 * GetText builds the log line.
 */
#include "win/dao/DaoException.h"

#include "win/text/Encoding.h"

namespace win {

CDaoException::CDaoException(long p_lErrorCode, const std::wstring& p_strDescription)
    : std::runtime_error(text::WideToUtf8(p_strDescription)) {
    m_errorInfo.m_lErrorCode = p_lErrorCode;
    m_errorInfo.m_strDescription = p_strDescription;
}

std::wstring CDaoException::GetText() const {
    return L"DAO error " + std::to_wstring(m_errorInfo.m_lErrorCode) + L": " +
           m_errorInfo.m_strDescription;
}

} // namespace win
