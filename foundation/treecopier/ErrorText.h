#pragma once
// Inside the copy library: the words for the Win32 codes its messages carry.

#include <string>

namespace qvfile {

// "The system cannot find the file specified. (2)"
std::wstring ErrorText(unsigned long p_dwCode);

} // namespace qvfile
