#pragma once
// The log of an in-house library: the program hands it its stream and level through the
// library's own calls (SetLoggerStream, SetLogLevel); with no stream, or an empty one, nothing
// is written. Messages carry a level, errors are written always; texts go out with the logon
// of every address masked. Safe from any thread.

#include "foundation/log/LoggerStream.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace dbg {

class LibraryLog {
public:
    void SetStream(const std::shared_ptr<LoggerStream>& p_pStream);
    void SetLevel(unsigned p_nLevel) { m_nLevel = p_nLevel; }
    bool Enabled(unsigned p_nLevel) const { return p_nLevel <= m_nLevel.load(); }

    void Message(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel,
                 const std::wstring& p_strText);
    void Value(const char* p_pszFunction, unsigned p_nLine, unsigned p_nLevel,
               const wchar_t* p_pszName, const std::wstring& p_strValue);
    void Error(const char* p_pszFunction, unsigned p_nLine, const std::wstring& p_strText);

private:
    std::shared_ptr<LoggerStream> Stream() const;

    mutable std::mutex m_mutex; // guards the pointer: the libraries log from their threads
    std::shared_ptr<LoggerStream> m_pStream;
    std::atomic<unsigned> m_nLevel{0};
};

} // namespace dbg
