#pragma once
// Paths and drives. A path may also be an FTP address ("ftp://user:password@host/path"),
// which PathExists and GetPathRoot understand. None of these throws; failure shows in the
// result (false, an empty text, 0).

#include <string>

bool PathExists(std::wstring p_strPath);
// PathExists, no wildcard, and the directory attribute.
bool IsDirectory(const std::wstring& p_strPath);
// An existing file, not a folder; no wildcard, no FTP address.
bool IsFile(const std::wstring& p_strPath);
// The file or folder name: the last piece between "/" and "\".
std::wstring GetLastPathElement(const std::wstring& p_strPath);

// "C:\" for a drive path, "\\server\share\" for a share path, "Ftp://user:password@host/" (with
// the path's drive prefix) for an FTP address; empty for anything else. ".\" and "..\" are
// taken against the current folder.
std::wstring GetPathRoot(const std::wstring& p_strPath);
std::wstring GetRootOfPath(const std::wstring& p_strPath);

// The path's root is known to the system, has a root folder and a volume with clusters.
bool IsDriveAvailable(const std::wstring& p_strPath);
// Free bytes of the volume that holds the path (asked at its root); a negative value when
// the root does not answer, which a space check takes as too little.
double GetFreeDiskSpace(const std::wstring& p_strPath);
constexpr double kFreeSpaceUnknown = -1.0;

// "X:\" of the first CD-ROM drive; empty when there is none.
std::wstring FindCdRomDrive();
// The current folder with a trailing "\"; empty when it cannot be read.
std::wstring GetCurrentDirectoryPath();
// A new, uniquely named folder in p_strFolder (TEMP when empty); empty when none can be made.
std::wstring CreateTempDirectory(const std::wstring& p_strFolder, const std::wstring& p_strPrefix);
