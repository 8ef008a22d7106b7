/*
 * Answers which drives there are, what type and label they have and how much room is left, drawing
 * on the machine's drive table before the host. A null root is replaced by the first three
 * characters of the current folder, which is "C:\" when that folder is on C:. Both free-space
 * functions get their bytes from SpaceOf and differ in how strict they are about the path and in
 * the units they return. The helpers only return codes or values; the public functions turn them
 * into the last error.
 */
#include "win/fs/Volumes.h"

#include "win/burn/Recorders.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/DriveRoom.h"
#include "win/machine/PathMap.h"

#include <cwchar>
#include <sys/statvfs.h>

namespace win {

namespace {

// Fixed geometry, independent of the host's real block size. One cluster is 512 * 8 = 4096 bytes.
constexpr DWORD kBytesPerSector = 512;
constexpr DWORD kSectorsPerCluster = 8;

// The drive of a root text "C:\", "C:" or "C:/".
std::optional<DriveInfo> DriveOfRoot(const std::wstring& p_strRoot) {
    // Nothing may follow the root: "C:\dir" and "C:x" both give no drive.
    if (p_strRoot.size() < 2 || p_strRoot[1] != L':') return std::nullopt;
    if (p_strRoot.size() > 3 ||
        (p_strRoot.size() == 3 && p_strRoot[2] != L'\\' && p_strRoot[2] != L'/'))
        return std::nullopt;
    return machine::Drive(p_strRoot[0]);
}

// Both figures are in bytes.
struct Space {
    ULONGLONG nFree = 0;
    ULONGLONG nTotal = 0;
};

// Space of the volume that holds the mapped path: machine.ini's figures where it sets them (the
// free figure less what was written since the program first looked), the host's otherwise.
DWORD SpaceOf(const std::wstring& p_strPath, bool p_bRootOnly, Space& p_space) {
    path::Mapped l_m;
    DWORD l_dw = path::Map(p_strPath, l_m);
    if (l_dw) return l_dw;
    // A file where a folder is needed gives ERROR_DIRECTORY, nothing at all ERROR_PATH_NOT_FOUND.
    if (!l_m.bExists || !l_m.bIsDirectory)
        return l_m.bExists ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND;
    // With p_bRootOnly a folder below the root passes only when written with a separator at its
    // end: "C:\Data\" is accepted, "C:\Data" is not.
    if (p_bRootOnly && !l_m.full.IsRoot() && p_strPath.back() != L'\\' && p_strPath.back() != L'/')
        return ERROR_INVALID_NAME;
    // A share has no drive letter to look up, so its figures come straight from the host below.
    if (!l_m.full.bUnc) {
        auto l_drive = machine::Drive(l_m.full.cDrive);
        if (l_drive && l_drive->nFreeBytes) {
            fs::DriveRoom l_room = fs::DriveRoom::OfDrive(l_drive->cLetter);
            p_space.nFree = l_room.IsLimited() ? l_room.Left() : *l_drive->nFreeBytes;
            // When only the free figure is configured it serves as the total too, so the total is
            // still known.
            p_space.nTotal = l_drive->nTotalBytes ? *l_drive->nTotalBytes : *l_drive->nFreeBytes;
            return ERROR_SUCCESS;
        }
        // Comes after the configured figures, so a disc drive with a free figure of its own never
        // gets here. Without a configured total it reports 700 * 1024 * 1024 = 734003200 bytes.
        if (l_drive && l_drive->nType == DRIVE_CDROM) {
            // A burned disc has no free space; its size is what it holds.
            p_space.nFree = 0;
            p_space.nTotal = l_drive->nTotalBytes ? *l_drive->nTotalBytes : 700ULL * 1024 * 1024;
            return ERROR_SUCCESS;
        }
    }
    struct statvfs l_vfs;
    if (::statvfs(l_m.strHost.c_str(), &l_vfs) != 0) return ERROR_NOT_READY;
    // f_bavail leaves out blocks reserved for the superuser. Both counts are in units of f_frsize,
    // and widening before the multiplication keeps large volumes from overflowing.
    p_space.nFree = static_cast<ULONGLONG>(l_vfs.f_bavail) * l_vfs.f_frsize;
    p_space.nTotal = static_cast<ULONGLONG>(l_vfs.f_blocks) * l_vfs.f_frsize;
    return ERROR_SUCCESS;
}

} // namespace

DWORD GetLogicalDrives() {
    DWORD l_dw = 0;
    // Drives C: and D: set bits 2 and 3, which gives 0xC.
    for (const auto& l_d : machine::Drives()) l_dw |= 1u << (l_d.cLetter - L'A');
    SetLastError(ERROR_SUCCESS);
    return l_dw;
}

DWORD GetLogicalDriveStrings(DWORD p_nBufferLength, wchar_t* p_pBuffer) {
    // The NULs are part of the string, so its size counts them. C: and D: take 4 characters each:
    // the function returns 8 and needs a buffer of 9.
    std::wstring l_str;
    for (const auto& l_d : machine::Drives()) {
        l_str += l_d.cLetter;
        l_str += L":\\";
        l_str += L'\0';
    }
    SetLastError(ERROR_SUCCESS);
    if (!p_pBuffer || p_nBufferLength < l_str.size() + 1)
        return static_cast<DWORD>(l_str.size() + 1);
    // Copied by count, since a string copy would stop at the NUL after the first drive.
    std::wmemcpy(p_pBuffer, l_str.data(), l_str.size());
    p_pBuffer[l_str.size()] = L'\0';
    return static_cast<DWORD>(l_str.size());
}

UINT GetDriveType(const wchar_t* p_pszRootPathName) {
    std::wstring l_strRoot =
        p_pszRootPathName ? p_pszRootPathName : path::CurrentDirectory().substr(0, 3);
    // A share root has to end in a separator, as in "\\server\share\", and is remote only if it
    // can be mapped. A missing share gives the same answer as a malformed one.
    if (l_strRoot.size() >= 2 && (l_strRoot[0] == L'\\' || l_strRoot[0] == L'/') &&
        (l_strRoot[1] == L'\\' || l_strRoot[1] == L'/')) {
        path::FullPath l_full;
        if (l_strRoot.back() != L'\\' && l_strRoot.back() != L'/') return DRIVE_NO_ROOT_DIR;
        if (path::Normalize(l_strRoot, l_full) || !l_full.IsRoot()) return DRIVE_NO_ROOT_DIR;
        path::Mapped l_m;
        if (path::MapFull(l_full, l_m) == ERROR_SUCCESS) return DRIVE_REMOTE;
        return DRIVE_NO_ROOT_DIR;
    }
    auto l_drive = DriveOfRoot(l_strRoot);
    if (!l_drive) return DRIVE_NO_ROOT_DIR;
    return l_drive->nType;
}

BOOL GetVolumeInformation(const wchar_t* p_pszRootPathName, wchar_t* p_pVolumeName,
                          DWORD p_nVolumeNameSize, DWORD* p_pSerial, DWORD* p_pMaxComponentLength,
                          DWORD* p_pFileSystemFlags, wchar_t* p_pFileSystemName,
                          DWORD p_nFileSystemNameSize) {
    std::wstring l_strRoot =
        p_pszRootPathName ? p_pszRootPathName : path::CurrentDirectory().substr(0, 3);
    // The separator at the end is required: "C:" fails here, while "C:\dir\" passes and is turned
    // down below with ERROR_DIR_NOT_ROOT.
    if (l_strRoot.empty() || (l_strRoot.back() != L'\\' && l_strRoot.back() != L'/'))
        return Fail(ERROR_INVALID_NAME, FALSE);
    // These defaults are what a share reports: no label, NTFS and serial number 0.
    std::wstring l_strLabel, l_strFs = L"NTFS";
    DWORD l_dwSerial = 0;
    path::Mapped l_m;
    DWORD l_dw = path::Map(l_strRoot, l_m);
    if (l_dw) return Fail(l_dw == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : l_dw, FALSE);
    if (!l_m.full.IsRoot()) return Fail(ERROR_DIR_NOT_ROOT, FALSE);
    if (!l_m.full.bUnc) {
        auto l_drive = machine::Drive(l_m.full.cDrive);
        l_strLabel = l_drive->strLabel;
        l_strFs = l_drive->strFileSystem;
        l_dwSerial = l_drive->dwSerial;
        // A burned disc carries its own volume name.
        burn::MediaInfo l_media;
        // A blank disc, or one without a name, keeps the label from the drive table.
        if (l_drive->nType == DRIVE_CDROM && burn::GetMediaInfo(l_drive->cLetter, l_media) == 0 &&
            !l_media.bBlank && !l_media.strLabel.empty())
            l_strLabel = l_media.strLabel;
    }
    // Each output is optional. The label is copied before the second size is checked, so a call
    // that fails on the file system name may already have filled the label buffer.
    if (p_pVolumeName) {
        if (p_nVolumeNameSize < l_strLabel.size() + 1) return Fail(ERROR_BAD_LENGTH, FALSE);
        std::wmemcpy(p_pVolumeName, l_strLabel.c_str(), l_strLabel.size() + 1);
    }
    if (p_pFileSystemName) {
        if (p_nFileSystemNameSize < l_strFs.size() + 1) return Fail(ERROR_BAD_LENGTH, FALSE);
        std::wmemcpy(p_pFileSystemName, l_strFs.c_str(), l_strFs.size() + 1);
    }
    if (p_pSerial) *p_pSerial = l_dwSerial;
    if (p_pMaxComponentLength) *p_pMaxComponentLength = 255;
    if (p_pFileSystemFlags)
        *p_pFileSystemFlags = 0x3; // case-sensitive search, case-preserved names
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetDiskFreeSpace(const wchar_t* p_pszRootPathName, DWORD* p_pSectorsPerCluster,
                      DWORD* p_pBytesPerSector, DWORD* p_pFreeClusters, DWORD* p_pTotalClusters) {
    std::wstring l_strRoot =
        p_pszRootPathName ? p_pszRootPathName : path::CurrentDirectory().substr(0, 3);
    if (l_strRoot.empty()) return Fail(ERROR_INVALID_NAME, FALSE);
    Space l_space;
    DWORD l_dw = SpaceOf(l_strRoot, true, l_space);
    if (l_dw) return Fail(l_dw, FALSE);
    const ULONGLONG l_nCluster = static_cast<ULONGLONG>(kBytesPerSector) * kSectorsPerCluster;
    // Caps instead of cutting off high bits, so a volume of 16 TiB or more shows as very large,
    // not as nearly empty.
    auto l_cap = [](ULONGLONG p_n) {
        return static_cast<DWORD>(p_n > 0xFFFFFFFFULL ? 0xFFFFFFFFULL : p_n);
    };
    if (p_pSectorsPerCluster) *p_pSectorsPerCluster = kSectorsPerCluster;
    if (p_pBytesPerSector) *p_pBytesPerSector = kBytesPerSector;
    // Division drops a partial cluster: 10000 free bytes count as 2 clusters.
    if (p_pFreeClusters) *p_pFreeClusters = l_cap(l_space.nFree / l_nCluster);
    if (p_pTotalClusters) *p_pTotalClusters = l_cap(l_space.nTotal / l_nCluster);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetDiskFreeSpaceEx(const wchar_t* p_pszDirectoryName, ULARGE_INTEGER* p_pFreeToCaller,
                        ULARGE_INTEGER* p_pTotal, ULARGE_INTEGER* p_pTotalFree) {
    std::wstring l_strDir = p_pszDirectoryName ? p_pszDirectoryName : path::CurrentDirectory();
    if (l_strDir.empty()) return Fail(ERROR_INVALID_NAME, FALSE);
    Space l_space;
    // Passing false admits a folder at any depth, with or without a separator at the end.
    DWORD l_dw = SpaceOf(l_strDir, false, l_space);
    if (l_dw) return Fail(l_dw, FALSE);
    // No per-user quota is modelled, so the caller's free space and the total free space are the
    // same number.
    if (p_pFreeToCaller) p_pFreeToCaller->QuadPart = l_space.nFree;
    if (p_pTotal) p_pTotal->QuadPart = l_space.nTotal;
    if (p_pTotalFree) p_pTotalFree->QuadPart = l_space.nFree;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
