#pragma once
// The copy library writes its lines into the program's log, under the program's level.

#include <memory>

namespace dbg {
class LoggerStream;
}

namespace qvfile {

// An empty pointer detaches the library from the log.
void SetLoggerStream(const std::shared_ptr<dbg::LoggerStream>& p_pStream);
void SetLogLevel(unsigned p_nLevel);

} // namespace qvfile
