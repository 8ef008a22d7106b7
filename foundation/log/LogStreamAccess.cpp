#include "foundation/log/LogStreamAccess.h"

namespace dbg {

namespace detail {
std::atomic<unsigned> g_nLogLevel{0};
} // namespace detail

namespace {

// Releases the access point's stream at process exit. The access point itself is never
// destroyed, so that an object torn down later that still logs finds it detached, not gone.
struct ExitRelease {
    ~ExitRelease() { LogStreamAccess::Instance().SetStream(nullptr); }
};

} // namespace

LogStreamAccess& LogStreamAccess::Instance() {
    static LogStreamAccess* const s_pInstance = new LogStreamAccess;
    static ExitRelease s_release;
    return *s_pInstance;
}

LogStreamAccess::~LogStreamAccess() = default;

void LogStreamAccess::SetStream(const std::shared_ptr<LoggerStream>& p_pStream) {
    std::shared_ptr<LoggerStream> l_pOld;
    {
        std::lock_guard<std::mutex> l_lock(m_mutex);
        l_pOld = std::move(m_pStream);
        m_pStream = p_pStream;
    }
    // The old stream may be destroyed here, outside the lock (its destructor may show a box).
}

std::shared_ptr<LoggerStream> LogStreamAccess::GetStream() const {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_pStream;
}

void LogStreamAccess::Write(const std::wstring& p_strLine) {
    // The copy keeps the stream alive for this line even when another thread detaches it.
    std::shared_ptr<LoggerStream> l_pStream = GetStream();
    if (l_pStream) l_pStream->Write(p_strLine);
}

} // namespace dbg
