#pragma once
// Writing the three forms of log line. Messages and variables carry a level and are written
// when the configured level reaches it; errors are written always.
//
//   QV_LOG_MESSAGE(3, L"Copying " + l_strFile);
//   QV_LOG_VALUE(0, l_dwError);             // the name as written: "l_dwError"
//   QV_LOG_ERROR(L"Cannot open " + l_strPath);
//
// The macros test the level before anything is built, so a filtered line costs one comparison;
// the position text ("Class::Function  line: N") is built once per call site.

#include "foundation/log/LogStreamAccess.h"
#include "foundation/log/LogText.h"

#include <string>

namespace dbg {

inline bool IsLogged(unsigned p_nLevel) {
    return p_nLevel <= detail::g_nLogLevel.load(std::memory_order_relaxed);
}

// "<ts>\t<pos>\t\ttext\r\n"
std::wstring ComposeMessage(const std::wstring& p_strPosition, const std::wstring& p_strText);
// "<ts>\t<pos>\t\tname\t\tvalue\r\n"
std::wstring ComposeValue(const std::wstring& p_strPosition, const std::wstring& p_strName,
                          const std::wstring& p_strValue);
// "<ts> ** <pos>\t\ttext\r\n"
std::wstring ComposeError(const std::wstring& p_strPosition, const std::wstring& p_strText);

void LogMessage(const std::wstring& p_strPosition, unsigned p_nLevel, const wchar_t* p_pszText);
void LogMessage(const std::wstring& p_strPosition, unsigned p_nLevel,
                const std::wstring& p_strText);
void LogError(const std::wstring& p_strPosition, const std::wstring& p_strText);

template <typename T>
void LogValue(const std::wstring& p_strPosition, unsigned p_nLevel, const wchar_t* p_pszName,
              const T& p_value) {
    if (!IsLogged(p_nLevel)) return;
    LogStreamAccess::Instance().Write(
        ComposeValue(p_strPosition, p_pszName ? p_pszName : L"", ValueText(p_value)));
}

} // namespace dbg

#define QV_LOG_WIDEN2(x) L##x
#define QV_LOG_WIDEN(x) QV_LOG_WIDEN2(x)

// The position text of the calling function and line, made once per call site (and template
// instantiation) and kept.
#define QV_LOG_POSITION()                                                                          \
    ([](const char* p_pszFunction) -> const std::wstring& {                                        \
        static const std::wstring s_strPosition =                                                  \
            ::dbg::MakePosition(::dbg::FunctionName(p_pszFunction), __LINE__);                     \
        return s_strPosition;                                                                      \
    }(__PRETTY_FUNCTION__))

#define QV_LOG_MESSAGE(level, text)                                                                \
    do {                                                                                           \
        if (::dbg::IsLogged(level)) ::dbg::LogMessage(QV_LOG_POSITION(), (level), (text));         \
    } while (0)

#define QV_LOG_VALUE(level, value)                                                                 \
    do {                                                                                           \
        if (::dbg::IsLogged(level))                                                                \
            ::dbg::LogValue(QV_LOG_POSITION(), (level), QV_LOG_WIDEN(#value), (value));            \
    } while (0)

// A variable under a name of the caller's choosing.
#define QV_LOG_NAMED_VALUE(level, name, value)                                                     \
    do {                                                                                           \
        if (::dbg::IsLogged(level)) ::dbg::LogValue(QV_LOG_POSITION(), (level), (name), (value));  \
    } while (0)

#define QV_LOG_ERROR(text) ::dbg::LogError(QV_LOG_POSITION(), (text))
