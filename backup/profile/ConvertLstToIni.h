#pragma once
// Plain lists (".lst"): one path per line, or several separated by ';' or ','. A relative
// path is taken from the list's folder, ".." climbing one folder per element; a full path
// (drive, share, a leading '\', an FTP address) stays as it is. The conversion writes the
// paths into [Indirect] Path, Path1, Path2 ... of an ini file, each value under 260
// characters, which QVMachineDataSection reads back past the usual ten keys. Every path
// reads back as written: a value the reader would trim or unquote is written in quotes, and
// a path without an ANSI form makes the ini UTF-16.

#include "win/core/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qvn {

// Paths a list may hold; a longer list is no list of files to save but a file gone wrong.
constexpr std::size_t kMaxListPaths = 100000;

struct ListConversion {
    win::DWORD dwError = 0;            // the list could not be read or the ini not written
    std::size_t nPaths = 0;            // paths written
    std::size_t nRefused = 0;          // lines refused (see refused)
    std::vector<std::wstring> refused; // the first of them: 260 characters or more, not
                                       // resolved, or past kMaxListPaths
};

// One line of the list at p_strListPath (a local path, a path on an FTP device with '/', or
// an FTP address) resolved as described above; false, p_strPath empty, when it climbs above
// the root of the list's folder, names no path at all (an FTP device's base folder) or one
// beginning with a blank (a section would read it without), or holds a control character.
bool ResolveListLine(const std::wstring& p_strListPath, const std::wstring& p_strLine,
                     std::wstring& p_strPath);

// Reads p_strFile (UTF-16 or ANSI) as the list found at p_strListPath and writes its paths
// into the [Indirect] section of p_strIni, replacing the section.
ListConversion ConvertLstToIni(const std::wstring& p_strListPath, const std::wstring& p_strFile,
                               const std::wstring& p_strIni);

// Whether a path names a plain list: its extension is ".lst", in any case.
bool IsPlainList(const std::wstring& p_strPath);

} // namespace qvn
