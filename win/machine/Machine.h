#pragma once
// The machine root: one host folder that holds one emulated Windows PC. The process attaches
// to it once (QUOVANE_MACHINE names it); everything the program reaches of Windows lives there.
//
//   machine.ini               the PC's description (drives, program path, environment, ...)
//   drives/<LETTER>/...       the contents of drive LETTER:
//   servers/<server>/<share>  UNC shares \\server\share

#include "win/core/Types.h"
#include "win/machine/MachineIni.h"

#include <optional>
#include <string>
#include <vector>

namespace win {

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// One drive as machine.ini [Drives] and its [Drive X] section describe it.
struct DriveInfo {
    wchar_t cLetter = L'C';
    UINT nType = DRIVE_FIXED;
    std::wstring strLabel;
    DWORD dwSerial = 0;
    std::wstring strFileSystem = L"NTFS";
    std::optional<ULONGLONG> nFreeBytes; // set for tests: a full or a huge drive
    std::optional<ULONGLONG> nTotalBytes;
    bool bReadOnly = false;  // CD-ROM drives are read-only
    std::string strHostRoot; // <root>/drives/<LETTER>
};

// A share that asks for a logon: [Share \\SERVER\share] with User and Password.
struct ShareInfo {
    std::wstring strServer;
    std::wstring strShare;
    std::wstring strUser;
    std::wstring strPassword;
};

namespace machine {

// Attaches the process to the machine root at the host path. Returns an empty string, or the
// problem in words (missing folder, missing or malformed machine.ini, bad drive entry).
std::string Attach(const std::string& p_strHostRoot);
// Attaches to the root that QUOVANE_MACHINE names.
std::string AttachFromEnvironment();
void Detach();
bool IsAttached();

// The canonical host path of the root; empty when not attached.
std::string Root();
// machine.ini as read at Attach. Only valid while attached.
const MachineIni& Ini();

std::optional<DriveInfo> Drive(wchar_t p_cLetter);
std::vector<DriveInfo> Drives(); // A to Z

// Whether the host folder that holds the drive's contents is there (no medium otherwise).
bool DriveHasMedium(const DriveInfo& p_drive);

// The logon a share asks for; none for a share without [Share] section, which is open.
// Connections to shares are made by NetUseAdd (win/net/NetUse.h).
std::optional<ShareInfo> ShareLogon(const std::wstring& p_strServer,
                                    const std::wstring& p_strShare);

// A value of machine.ini [Machine].
std::wstring Setting(const std::wstring& p_strKey, const std::wstring& p_strDefault);

} // namespace machine
} // namespace win
