#pragma once
// Files: version records, whole text files, deleting read-only files.

#include "win/core/Types.h"

#include <string>

// The entry of the file's version record ("\StringFileInfo\040904b0\FileVersion"); empty when
// the file has none or no such entry.
std::wstring GetFileVersionString(const std::wstring& p_strFile, const std::wstring& p_strSubBlock);
// The same on the program's own file.
std::wstring GetModuleVersionValue(const std::wstring& p_strSubBlock);

// Largest text file ReadTextFile takes; a bigger one is no settings or list file.
constexpr unsigned long long kMaxTextFileBytes = 64ull * 1024 * 1024;
// The whole file's bytes, up to kMaxTextFileBytes. Returns 0 or the Win32 code
// (ERROR_FILE_TOO_LARGE for a bigger file); the bytes are then empty.
win::DWORD ReadFileBytes(const std::wstring& p_strPath, std::string& p_bytes);
// The whole file as text: UTF-16 when the system's text test says so, else the ANSI code
// page; it ends at its first NUL. Empty when it cannot be read or is too big (logged).
std::wstring ReadTextFile(const std::wstring& p_strPath);
// Bytes of a text file as ReadTextFile decodes them.
std::wstring DecodeTextBytes(const std::string& p_strBytes);

// Deletes the file; when that fails and it exists, clears read-only and tries again.
bool ForceDeleteFile(const std::wstring& p_strPath);
// When the file exists: clears read-only and deletes it.
void DeleteFileIfExists(const std::wstring& p_strPath);

// Writes the bytes as the file's whole new contents without ever leaving it half written: they
// go to a temporary file in the same folder, which then takes the file's place. On failure the
// old file stays as it was and no temporary file is left. Returns 0 or the Win32 code.
win::DWORD WriteFileReplacing(const std::wstring& p_strPath, const std::string& p_strBytes);
