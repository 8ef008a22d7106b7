#include "foundation/treecopier/Log.h"

#include "foundation/log/Log.h"
#include "foundation/log/LoggerStream.h"
#include "foundation/treecopier/Logging.h"

#include <atomic>
#include <mutex>

namespace qvfile {

namespace {

std::mutex g_mutex; // guards the stream pointer: copies log from their worker threads
std::shared_ptr<dbg::LoggerStream> g_pStream;
std::atomic<unsigned> g_nLevel{0};

std::shared_ptr<dbg::LoggerStream> Stream() {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    return g_pStream;
}

std::wstring Position(const char* p_pszFunction, unsigned p_nLine) {
    return dbg::MakePosition(dbg::FunctionName(p_pszFunction), p_nLine);
}

} // namespace

void SetLoggerStream(const std::shared_ptr<dbg::LoggerStream>& p_pStream) {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    g_pStream = p_pStream;
}

void SetLogLevel(unsigned p_nLevel) {
    g_nLevel = p_nLevel;
}

namespace log {

bool Enabled(unsigned p_nLevel) {
    return g_nLevel.load() >= p_nLevel;
}

void Message(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel,
             const std::wstring& p_strText) {
    if (!Enabled(p_nLevel)) return;
    if (auto l_pStream = Stream())
        l_pStream->Write(
            dbg::ComposeMessage(Position(p_pszFunction, p_nLine), dbg::MaskCredentials(p_strText)));
}

void Value(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel, const wchar_t* p_pszName,
           const std::wstring& p_strValue) {
    if (!Enabled(p_nLevel)) return;
    if (auto l_pStream = Stream())
        l_pStream->Write(dbg::ComposeValue(Position(p_pszFunction, p_nLine), p_pszName,
                                           dbg::MaskCredentials(p_strValue)));
}

void Error(const char* p_pszFunction, unsigned p_nLine, const std::wstring& p_strText) {
    if (auto l_pStream = Stream())
        l_pStream->Write(
            dbg::ComposeError(Position(p_pszFunction, p_nLine), dbg::MaskCredentials(p_strText)));
}

} // namespace log
} // namespace qvfile
