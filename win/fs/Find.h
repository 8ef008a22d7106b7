#pragma once
// File search: FindFirstFile and FindNextFile with Windows' wildcard rules.

#include "win/core/Types.h"
#include "win/fs/FileTypes.h"

#include <string>

namespace win {

// Lists the entries of the folder that match the last element of the pattern, in the order
// NTFS gives them (by upper-cased name), "." and ".." included below a root.
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFile(const wchar_t* p_pszPattern, WIN32_FIND_DATAW* p_pData);
BOOL FindNextFile(HANDLE p_hFind, WIN32_FIND_DATAW* p_pData); // ERROR_NO_MORE_FILES at the end
BOOL FindClose(HANDLE p_hFind);

namespace fs {
// Windows' file-name wildcards, without regard to case: "*" any run, "?" one character,
// "*.*" every name, a pattern ending in "." names without an extension ("*." and "abc.").
bool MatchFileWildcard(const std::wstring& p_strPattern, const std::wstring& p_strName);
} // namespace fs

} // namespace win
