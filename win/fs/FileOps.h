#pragma once
// Files and folders by name: copy, move, delete, folders, attributes.

#include "win/core/Types.h"
#include "win/fs/FileTypes.h"

namespace win {

// Copies data, modification time and attributes. With p_bFailIfExists an existing target
// fails with ERROR_FILE_EXISTS; a read-only target fails with ERROR_ACCESS_DENIED.
BOOL CopyFile(const wchar_t* p_pszExisting, const wchar_t* p_pszNew, BOOL p_bFailIfExists);
// Fails with ERROR_ALREADY_EXISTS when the target exists; a file moves across drives, a
// folder only within one (ERROR_NOT_SAME_DEVICE).
BOOL MoveFile(const wchar_t* p_pszExisting, const wchar_t* p_pszNew);
BOOL MoveFileEx(const wchar_t* p_pszExisting, const wchar_t* p_pszNew, DWORD p_dwFlags);
BOOL DeleteFile(const wchar_t* p_pszFileName);
BOOL CreateDirectory(const wchar_t* p_pszPathName, SECURITY_ATTRIBUTES* p_pSecurity);
BOOL RemoveDirectory(const wchar_t* p_pszPathName);
DWORD GetFileAttributes(const wchar_t* p_pszFileName);
BOOL SetFileAttributes(const wchar_t* p_pszFileName, DWORD p_dwAttributes);
BOOL GetFileAttributesEx(const wchar_t* p_pszFileName, GET_FILEEX_INFO_LEVELS p_level,
                         void* p_pInfo);

} // namespace win
