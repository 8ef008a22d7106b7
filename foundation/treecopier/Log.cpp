/*
 * Passes the library's log calls, and the stream and level that govern them, to one
 * dbg::LibraryLog shared by the whole process.
 */
#include "foundation/treecopier/Log.h"

#include "foundation/log/LibraryLog.h"
#include "foundation/treecopier/Logging.h"

namespace qvfile {

namespace {

dbg::LibraryLog& TheLog() {
    // Made by the first caller, and the language lets only one thread do so. It is never deleted,
    // so no destructor run at exit can take it from a thread that still logs.
    static auto* s_pLog = new dbg::LibraryLog; // copies log from their worker threads till the end
    return *s_pLog;
}

} // namespace

void SetLoggerStream(const std::shared_ptr<dbg::LoggerStream>& p_pStream) {
    TheLog().SetStream(p_pStream);
}

void SetLogLevel(unsigned p_nLevel) {
    TheLog().SetLevel(p_nLevel);
}

namespace log {

bool Enabled(unsigned p_nLevel) {
    return TheLog().Enabled(p_nLevel);
}

void Message(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel,
             const std::wstring& p_strText) {
    TheLog().Message(p_pszFunction, p_nLine, p_nLevel, p_strText);
}

void Value(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel, const wchar_t* p_pszName,
           const std::wstring& p_strValue) {
    TheLog().Value(p_pszFunction, p_nLine, p_nLevel, p_pszName, p_strValue);
}

void Error(const char* p_pszFunction, unsigned p_nLine, const std::wstring& p_strText) {
    TheLog().Error(p_pszFunction, p_nLine, p_strText);
}

} // namespace log
} // namespace qvfile
