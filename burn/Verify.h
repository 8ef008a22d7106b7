#pragma once
// Whether a burned file equals its source, byte for byte.

#include "win/fs/Files.h"

#include <string>

namespace utilities {

// True when both files open, have the same length and the same bytes. Reads in large blocks
// and keeps the window alive between them; a file that cannot be opened or read is a
// difference, never a match.
bool Verify(const std::wstring& p_strSource, const std::wstring& p_strDiscFile);
// The same for a source file and its twin on the disc named within their folders, each folder
// looked up once: for a comparison of many files of one folder.
bool Verify(const win::fs::FolderReader& p_source, const std::wstring& p_strSourceName,
            const win::fs::FolderReader& p_disc, const std::wstring& p_strDiscName);

} // namespace utilities
