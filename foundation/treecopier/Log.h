#pragma once
// Inside the copy library: its lines in the program's log. Messages carry a level and are
// written when the level set by SetLogLevel reaches it; errors are written always. Texts are
// written with the logon of every FTP address removed.

#include <string>

namespace qvfile::log {

bool Enabled(unsigned p_nLevel);
void Message(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel,
             const std::wstring& p_strText);
void Value(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel, const wchar_t* p_pszName,
           const std::wstring& p_strValue);
void Error(const char* p_pszFunction, unsigned p_nLine, const std::wstring& p_strText);

} // namespace qvfile::log

#define QVFILE_LOG(level, text)                                                                    \
    do {                                                                                           \
        if (::qvfile::log::Enabled(level))                                                         \
            ::qvfile::log::Message(__PRETTY_FUNCTION__, __LINE__, level, text);                    \
    } while (0)
#define QVFILE_LOG_VALUE(level, name, value)                                                       \
    do {                                                                                           \
        if (::qvfile::log::Enabled(level))                                                         \
            ::qvfile::log::Value(__PRETTY_FUNCTION__, __LINE__, level, name, value);               \
    } while (0)
#define QVFILE_LOG_ERROR(text) ::qvfile::log::Error(__PRETTY_FUNCTION__, __LINE__, text)
