#pragma once
// Looking at host processes from a test: whether one a script started has gone, and waiting a
// bounded real time for something that a child does.

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace qvtest {

// Whether the host process has ended (gone, or a zombie its new parent has not reaped yet).
inline bool HostProcessGone(const std::string& p_strPid) {
    std::ifstream l_stat("/proc/" + p_strPid + "/stat");
    std::string l_strLine;
    if (!std::getline(l_stat, l_strLine)) return true;
    size_t l_nClose = l_strLine.rfind(')');
    return l_nClose != std::string::npos && l_nClose + 2 < l_strLine.size() &&
           l_strLine[l_nClose + 2] == 'Z';
}

// Polls up to a minute of real time, which only a failure waits out: a loaded machine may take
// seconds to start or end a child. Whether p_done came true.
inline bool WaitUntil(const std::function<bool()>& p_done) {
    const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < l_deadline) {
        if (p_done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return p_done();
}

} // namespace qvtest
