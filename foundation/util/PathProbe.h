#pragma once
// The last resort of PathExists: a probe that reaches what a file search cannot (FTP
// addresses and paths only the copy library reaches). The copy library installs its file test
// here; without one such paths do not exist.

#include <functional>
#include <string>

// True when the path exists and can be read. It may throw; PathExists takes that as "no".
using PathProbe = std::function<bool(const std::wstring& p_strPath)>;

// Installs the probe (an empty one removes it) and returns the previous one.
PathProbe SetPathProbe(PathProbe p_probe);
PathProbe GetPathProbe();
