#pragma once
// A seam for tests that show what a run leaves behind when it stops at a given point: a hook
// called as the copy library writes bytes and finishes files, and between the two renames of
// the backup job's swap. A test's hook may stop the run there (cancel it, take the FTP server
// away, kill the process). The program never sets one; without it each point costs one load.

#include <functional>

namespace qvfile::seam {

enum class Point {
    Bytes, // file data written, by the local copy and the FTP transfers
    File,  // a file has its final name
    Swap   // a backup folder is out of the way, its replacement not yet in its place
};

// The hook receives the point and how often (for Bytes: how many bytes) it was reached since
// the hook was set. An empty hook removes it.
using Hook = std::function<void(Point, unsigned long long)>;
void SetHook(Hook p_hook);

void Reach(Point p_point, unsigned long long p_nCount = 1);

} // namespace qvfile::seam
