#include "foundation/log/Log.h"

namespace dbg {

std::wstring ComposeMessage(const std::wstring& p_strPosition, const std::wstring& p_strText) {
    std::wstring l_str = CurrentTimestamp();
    l_str.reserve(l_str.size() + p_strPosition.size() + p_strText.size() + 5);
    l_str += L'\t';
    l_str += p_strPosition;
    l_str += L"\t\t";
    l_str += p_strText;
    l_str += L"\r\n";
    return l_str;
}

std::wstring ComposeValue(const std::wstring& p_strPosition, const std::wstring& p_strName,
                          const std::wstring& p_strValue) {
    std::wstring l_str = CurrentTimestamp();
    l_str += L'\t';
    l_str += p_strPosition;
    l_str += L"\t\t";
    l_str += p_strName;
    l_str += L"\t\t";
    l_str += p_strValue;
    l_str += L"\r\n";
    return l_str;
}

std::wstring ComposeError(const std::wstring& p_strPosition, const std::wstring& p_strText) {
    std::wstring l_str = CurrentTimestamp();
    l_str += L" ** ";
    l_str += p_strPosition;
    l_str += L"\t\t";
    l_str += p_strText;
    l_str += L"\r\n";
    return l_str;
}

void LogMessage(const std::wstring& p_strPosition, unsigned p_nLevel, const wchar_t* p_pszText) {
    if (!IsLogged(p_nLevel)) return;
    LogStreamAccess::Instance().Write(ComposeMessage(p_strPosition, p_pszText ? p_pszText : L""));
}

void LogMessage(const std::wstring& p_strPosition, unsigned p_nLevel,
                const std::wstring& p_strText) {
    if (!IsLogged(p_nLevel)) return;
    LogStreamAccess::Instance().Write(ComposeMessage(p_strPosition, p_strText));
}

void LogError(const std::wstring& p_strPosition, const std::wstring& p_strText) {
    LogStreamAccess::Instance().Write(ComposeError(p_strPosition, p_strText));
}

} // namespace dbg
