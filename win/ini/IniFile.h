#pragma once
// Reading and writing whole ini files by their Windows paths. Nothing is cached: every read
// takes the file as it is on disk. A write is a read, an edit and an atomic replace (a
// temporary file in the same folder, flushed, then renamed over the old one), done under one
// lock for the whole process and a lock on the file's folder, so that two threads or two
// processes cannot lose each other's keys.

#include "win/core/Types.h"
#include "win/ini/IniDocument.h"
#include "win/ini/IniReader.h"

#include <functional>
#include <string>

namespace win::ini {

// The Windows path the profile functions use for a file name: a null name is win.ini and a
// bare name (no folder) lies in the Windows folder, as on Windows.
std::wstring ResolveIniPath(const wchar_t* p_pszFileName);

// Reads the file's text (see IniText and DecodeIni). Returns ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when it is missing, another Win32 code when it cannot be read; the
// text is then empty. The bytes of a Windows-1252 file stay in the thread's read buffer, so
// p_text serves the queries of one call: the thread's next read of a file replaces them.
DWORD ReadIniText(const std::wstring& p_strPath, IniText& p_text);
// As ReadIniText, the text decoded into a string the caller keeps.
DWORD LoadIniText(const std::wstring& p_strPath, std::wstring& p_strText);

// Reads the file (an empty document when it is missing), lets p_edit change it and writes it
// back when p_edit returns true. Returns a
// Win32 code; a failed write leaves the old file as it was.
DWORD UpdateIni(const std::wstring& p_strPath,
                const std::function<bool(IniDocument& p_doc)>& p_edit);

} // namespace win::ini
