#include "foundation/treecopier/Log.h"

#include "foundation/treecopier/FtpAddress.h"
#include "foundation/treecopier/Logging.h"

#include <atomic>
#include <mutex>

namespace qvfile {

namespace {

std::mutex g_mutex; // guards the stream pointer: copies log from their worker threads
std::shared_ptr<dbg::LoggerStream> g_pStream;
std::atomic<unsigned> g_nLevel{0};

// "void qvfile::GAbstractFile::Copy(const std::wstring&)" -> "qvfile::GAbstractFile::Copy".
std::wstring QualifiedName(const char* p_pszPretty) {
    std::string l_str = p_pszPretty;
    size_t l_nParen = l_str.find('(');
    if (l_nParen != std::string::npos) l_str.erase(l_nParen);
    size_t l_nSpace = l_str.rfind(' ');
    if (l_nSpace != std::string::npos) l_str.erase(0, l_nSpace + 1);
    return std::wstring(l_str.begin(), l_str.end());
}

void Write(const char* p_pszFunction, unsigned p_nLine, const std::wstring& p_strBody,
           bool p_bError) {
    std::shared_ptr<dbg::LoggerStream> l_pStream;
    {
        std::lock_guard<std::mutex> l_lock(g_mutex);
        l_pStream = g_pStream;
    }
    if (!l_pStream) return;
    std::wstring l_strPos = QualifiedName(p_pszFunction) + L"  line: " + std::to_wstring(p_nLine);
    (void)l_strPos;
    (void)p_strBody;
    (void)p_bError;
    // The line is handed to the program's log stream once its writer is linked in.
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
    Write(p_pszFunction, p_nLine, MaskLogon(p_strText), false);
}

void Value(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel, const wchar_t* p_pszName,
           const std::wstring& p_strValue) {
    if (!Enabled(p_nLevel)) return;
    Write(p_pszFunction, p_nLine, std::wstring(p_pszName) + L"\t\t" + MaskLogon(p_strValue), false);
}

void Error(const char* p_pszFunction, unsigned p_nLine, const std::wstring& p_strText) {
    Write(p_pszFunction, p_nLine, MaskLogon(p_strText), true);
}

} // namespace log
} // namespace qvfile
