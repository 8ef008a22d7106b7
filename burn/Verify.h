#pragma once
// Whether a burned file equals its source, byte for byte.

#include <string>

namespace utilities {

// True when both files open, have the same length and the same bytes. Reads in large blocks
// and keeps the window alive between them; a file that cannot be opened or read is a
// difference, never a match.
bool Verify(const std::wstring& p_strSource, const std::wstring& p_strDiscFile);

} // namespace utilities
