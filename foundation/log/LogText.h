#pragma once
// The pieces of a log line: the time stamp, the position text, value texts, and the masking
// of credentials in addresses.

#include "win/core/Types.h"

#include <sstream>
#include <string>
#include <type_traits>

namespace dbg {

// "2010-Jan-05 12:34:56": local time, second resolution.
std::wstring FormatTimestamp(const win::SYSTEMTIME& p_time);
std::wstring CurrentTimestamp();

// The qualified function name from the compiler's pretty function text:
// "void QVBackupLog<T>::AddFile(int) [with T = QVBackup]" gives "QVBackupLog<QVBackup>::AddFile".
std::wstring FunctionName(const char* p_pszPrettyFunction);
// "Name  line: 12".
std::wstring MakePosition(const std::wstring& p_strFunction, unsigned p_nLine);

// Replaces the user and password of every "scheme://user:password@" in the text by "***".
std::wstring MaskCredentials(const std::wstring& p_strText);

// Value texts of logged variables.
inline std::wstring ValueText(bool p_b) {
    return p_b ? L"1" : L"0";
}
inline std::wstring ValueText(const std::wstring& p_str) {
    return p_str;
}
inline std::wstring ValueText(const wchar_t* p_psz) {
    return p_psz ? p_psz : L"";
}
std::wstring ValueText(const std::string& p_str); // 8-bit text in the ANSI code page
std::wstring ValueText(const void* p_p);          // hexadecimal address
template <typename T> std::wstring ValueText(const T& p_value) {
    if constexpr (std::is_pointer_v<T>) {
        // Character pointers are texts (a null one an empty text), whatever their constness.
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_same_v<Pointee, wchar_t>)
            return ValueText(static_cast<const wchar_t*>(p_value));
        else if constexpr (std::is_same_v<Pointee, char>)
            return p_value ? ValueText(std::string(p_value)) : std::wstring();
        else
            return ValueText(static_cast<const void*>(p_value));
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_wstring(p_value);
    } else {
        std::wostringstream l_s;
        l_s << p_value;
        return l_s.str();
    }
}

} // namespace dbg
