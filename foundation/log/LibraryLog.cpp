#include "foundation/log/LibraryLog.h"

#include "foundation/log/Log.h"

namespace dbg {

namespace {

std::wstring Position(const char* p_pszFunction, unsigned p_nLine) {
    return MakePosition(FunctionName(p_pszFunction), p_nLine);
}

} // namespace

void LibraryLog::SetStream(const std::shared_ptr<LoggerStream>& p_pStream) {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_pStream = p_pStream;
}

std::shared_ptr<LoggerStream> LibraryLog::Stream() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_pStream;
}

void LibraryLog::Message(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel,
                         const std::wstring& p_strText) {
    if (!Enabled(p_nLevel)) return;
    if (auto l_pStream = Stream())
        l_pStream->Write(
            ComposeMessage(Position(p_pszFunction, p_nLine), MaskCredentials(p_strText)));
}

void LibraryLog::Value(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel,
                       const wchar_t* p_pszName, const std::wstring& p_strValue) {
    if (!Enabled(p_nLevel)) return;
    if (auto l_pStream = Stream())
        l_pStream->Write(ComposeValue(Position(p_pszFunction, p_nLine), p_pszName ? p_pszName : L"",
                                      MaskCredentials(p_strValue)));
}

void LibraryLog::Error(const char* p_pszFunction, unsigned p_nLine, const std::wstring& p_strText) {
    if (auto l_pStream = Stream())
        l_pStream->Write(
            ComposeError(Position(p_pszFunction, p_nLine), MaskCredentials(p_strText)));
}

} // namespace dbg
