#pragma once
// Helpers of the copy library's tests: waiting for a copy, and the files a tree holds.

#include "foundation/treecopier/GAbstractFile.h"

#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace qvtest {

// Polls as the backup job does; a copy that never ends fails the test after 60 seconds.
inline bool WaitForCopy(const qvfile::GAbstractFile& p_file) {
    auto l_until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!p_file.GetCopyComplete()) {
        if (std::chrono::steady_clock::now() > l_until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Polls until p_done holds, for at most 30 seconds of real time (a loaded machine included).
template <typename F> bool WaitFor(F p_done) {
    auto l_until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!p_done()) {
        if (std::chrono::steady_clock::now() > l_until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Every file below the host folder, as "sub/name" paths.
std::set<std::string> FilesBelow(const std::string& p_strHostDir);

} // namespace qvtest
