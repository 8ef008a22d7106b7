/*
 * Builds the exception's message from the file name and the system's words for the error code,
 * while the members keep both in raw form for a handler.
 */
#include "win/fs/FileException.h"

#include "win/core/FormatMessage.h"
#include "win/text/Encoding.h"

namespace win {

namespace {

std::string Describe(LONG p_lOsError, const std::wstring& p_strFileName) {
    wchar_t l_sz[512] = {};
    // No arguments are passed, so placeholders such as %1 in a system text must be left as they
    // stand.
    DWORD l_n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                              static_cast<DWORD>(p_lOsError), 0, l_sz, 512, nullptr);
    std::wstring l_strText(l_sz, l_n);
    while (!l_strText.empty() && (l_strText.back() == L'\n' || l_strText.back() == L'\r'))
        l_strText.pop_back();
    // A code without a system text still gets a message, such as "error 1234".
    if (l_strText.empty()) l_strText = L"error " + std::to_wstring(p_lOsError);
    return text::WideToUtf8(p_strFileName + L": " + l_strText);
}

} // namespace

CFileException::CFileException(LONG p_lOsError, const std::wstring& p_strFileName)
    : std::runtime_error(Describe(p_lOsError, p_strFileName)), m_lOsError(p_lOsError),
      m_strFileName(p_strFileName) {}

void CFileException::ThrowOsError(LONG p_lOsError, const std::wstring& p_strFileName) {
    throw CFileException(p_lOsError, p_strFileName);
}

} // namespace win
