#pragma once
// Windows paths of the program and their places in the machine root. Both "\" and "/"
// separate; each element is found without regard to case; a new element keeps the case it is
// given. ".." at a drive or share root stays at that root, as on Windows; a path that would
// leave the machine root otherwise (a host link that points out, a NUL) is refused.

#include "win/core/Types.h"
#include "win/machine/Machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win::path {

// A full Windows path in its parts, as GetFullPathName forms it.
struct FullPath {
    bool bUnc = false;
    wchar_t cDrive = 0;     // in the case given; compare with text::FoldCase
    std::wstring strServer; // UNC only
    std::wstring strShare;  // UNC only
    std::vector<std::wstring> elements;

    // "C:\" or "\\server\share\".
    std::wstring Root() const;
    // The whole path; a root keeps its trailing "\", anything else has none.
    std::wstring ToString() const;
    bool IsRoot() const { return elements.empty(); }
};

// Forms the full path of p_strPath against the current folder, as GetFullPathName does: "."
// elements go, ".." at a root stays there, the last element loses its trailing dots and
// blanks. With p_bLastIsPattern the last element may hold "*" and "?" and keeps its trailing
// dots and blanks (FindFirstFile's "*.").
// Errors: ERROR_INVALID_NAME (empty, NUL, reserved characters, a last element of dots or
// blanks only), ERROR_BAD_NETPATH (a UNC path without a share).
DWORD Normalize(const std::wstring& p_strPath, FullPath& p_out, bool p_bLastIsPattern = false);

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, also with an extension
// ("nul.txt"): the names Windows gives its devices in every folder.
bool IsReservedDeviceName(const std::wstring& p_strElement);

// The path's place on the host.
struct Mapped {
    FullPath full;
    std::string strHost;  // existing elements in their stored case, new ones as given
    std::string strBase;  // host folder of the drive or share; host links stay inside it
    bool bExists = false; // the whole path exists
    bool bIsDirectory = false;
    bool bParentExists = false; // every element but the last exists and is a folder
    unsigned nHostMode = 0;     // of an existing last element, host links followed
    bool bReadOnlyVolume = false;
    UINT nDriveType = DRIVE_NO_ROOT_DIR;
    std::int64_t nShareTree = 0; // the connection's tree, on a share that asks for a logon
};

// Whether the text names a place without the current folder: "X:\\..." or "\\\\server\\share".
bool IsFullPath(const std::wstring& p_strPath);

// Maps the path into the root. Errors besides Normalize's: ERROR_PATH_NOT_FOUND (a drive
// machine.ini does not list), ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND for a device name
// as last or earlier element, ERROR_NOT_READY (a drive without medium), ERROR_BAD_NETPATH and
// ERROR_BAD_NET_NAME (unknown server or share), ERROR_ACCESS_DENIED (a share not connected,
// a host link that leaves the root), ERROR_NOT_READY when no machine is attached.
DWORD Map(const std::wstring& p_strPath, Mapped& p_out, bool p_bLastIsPattern = false);
DWORD MapFull(const FullPath& p_full, Mapped& p_out);
// MapFull of a UNC path without asking for a connection: where a connection would lead.
DWORD MapShareFolder(const FullPath& p_full, Mapped& p_out);
// The host path of a path on a drive by its names as given; empty for a UNC path, a drive
// machine.ini does not list or a device name. An open of it that follows no host link (the
// host's RESOLVE_NO_SYMLINKS) reaches what MapFull finds, which takes a name as given first;
// when it fails, MapFull answers.
std::string HostPathAsGiven(const FullPath& p_full);

// The current folder's full path ("C:\Quovane\" form without trailing "\" except at roots).
std::wstring CurrentDirectory();
DWORD SetCurrentDirectoryPath(const std::wstring& p_strPath);

// Splits at "\\" and "/" from p_nFrom on, dropping empty pieces.
std::vector<std::wstring> SplitElements(const std::wstring& p_strPath, size_t p_nFrom = 0);

} // namespace win::path
