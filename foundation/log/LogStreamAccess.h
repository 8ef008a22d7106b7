#pragma once
// The process-wide access point of the log: the stream every subsystem writes through and the
// configured level. The level is read without a lock (a filtered line costs one comparison);
// the stream pointer is copied under a lock, so that a detach while workers log is safe.

#include "foundation/log/LoggerStream.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace dbg {

namespace detail {
// The configured level, kept outside the access point so that the level test is one load and
// one comparison, inline at the call site, before the access point is even made.
extern std::atomic<unsigned> g_nLogLevel;
} // namespace detail

class LogStreamAccess {
public:
    static LogStreamAccess& Instance();

    LogStreamAccess(const LogStreamAccess&) = delete;
    LogStreamAccess& operator=(const LogStreamAccess&) = delete;
    virtual ~LogStreamAccess();

    // An empty pointer detaches: nothing is written afterwards.
    void SetStream(const std::shared_ptr<LoggerStream>& p_pStream);
    std::shared_ptr<LoggerStream> GetStream() const;

    void SetLevel(unsigned p_nLevel) {
        detail::g_nLogLevel.store(p_nLevel, std::memory_order_relaxed);
    }
    unsigned GetLevel() const { return detail::g_nLogLevel.load(std::memory_order_relaxed); }
    bool IsLogged(unsigned p_nLevel) const { return p_nLevel <= GetLevel(); }

    // Hands a finished line to the stream, when one is held.
    void Write(const std::wstring& p_strLine);

private:
    LogStreamAccess() = default;

    mutable std::mutex m_mutex;
    std::shared_ptr<LoggerStream> m_pStream;
};

} // namespace dbg
