/*
 * Carries out the Win32 calls on file and folder names with POSIX calls. Each function maps its
 * Windows path to a host path, checks what Windows would refuse, and only then touches the disk.
 * The order of the checks decides which error the caller sees when several apply. Results leave
 * through Fail, which takes the error code and the value to return, or through a cleared last
 * error. Moves and deletions also update the security records, which are kept by Windows path,
 * once the disk operation is done.
 */
#include "win/fs/FileOps.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/DriveRoom.h"
#include "win/fs/Files.h"
#include "win/fs/HostFile.h"
#include "win/machine/PathMap.h"
#include "win/security/FileSecurity.h"
#include "win/text/Encoding.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Maps an existing path; the error Windows gives for a missing one.
DWORD MapExisting(const wchar_t* p_psz, path::Mapped& p_mapped) {
    if (!p_psz) return ERROR_INVALID_PARAMETER;
    DWORD l_dw = path::Map(p_psz, p_mapped);
    if (l_dw) return l_dw;
    // Windows tells a missing file in an existing folder from a missing folder, and callers may
    // act on the difference.
    if (!p_mapped.bExists)
        return p_mapped.bParentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

bool IsReadOnly(const std::string& p_strHost) {
    struct stat l_st;
    // Folders never count as read-only here, and neither does a path that stat cannot read.
    return ::stat(p_strHost.c_str(), &l_st) == 0 && !S_ISDIR(l_st.st_mode) &&
           (fs::AttributesFromStat(l_st) & FILE_ATTRIBUTE_READONLY);
}

// Whether the file fits on the target's drive, counting the room an existing target gives back.
bool FitsOnDrive(const path::Mapped& p_from, const path::Mapped& p_to) {
    fs::DriveRoom l_room = fs::DriveRoom::Of(p_to.full);
    if (!l_room.IsLimited()) return true;
    struct stat l_from, l_to;
    if (::stat(p_from.strHost.c_str(), &l_from) != 0) return true; // the copy says why
    ULONGLONG l_nNeeded = static_cast<ULONGLONG>(l_from.st_size);
    // Only the growth needs room: 500 bytes over an old file of 300 need 200, and over one of 800
    // need none.
    if (p_to.bExists && ::stat(p_to.strHost.c_str(), &l_to) == 0) {
        const ULONGLONG l_nOld = static_cast<ULONGLONG>(l_to.st_size);
        l_nNeeded = l_nNeeded > l_nOld ? l_nNeeded - l_nOld : 0;
    }
    // Fits caps the number at the room left, so it comes back unchanged only when all of it fits.
    return l_room.Fits(l_nNeeded) == l_nNeeded;
}

BOOL Succeed() {
    // Success clears the last error too, so a code left by an earlier call is not taken for this
    // one's.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Moves a host file by copy and delete when rename cannot (another host file system).
DWORD MoveHostFile(const std::string& p_strFrom, const std::string& p_strTo) {
    if (::rename(p_strFrom.c_str(), p_strTo.c_str()) == 0) return ERROR_SUCCESS;
    // Only EXDEV, a rename between host file systems, is worth a copy; other errors go straight
    // back.
    if (errno != EXDEV) return Win32FromErrno(errno);
    DWORD l_dw = fs::CopyHostFile(p_strFrom, p_strTo);
    // A failed copy returns before the unlink, so the source is still there.
    if (l_dw) return l_dw;
    ::unlink(p_strFrom.c_str());
    return ERROR_SUCCESS;
}

} // namespace

BOOL CopyFile(const wchar_t* p_pszExisting, const wchar_t* p_pszNew, BOOL p_bFailIfExists) {
    path::Mapped l_from, l_to;
    DWORD l_dw = MapExisting(p_pszExisting, l_from);
    if (l_dw) return Fail(l_dw, FALSE);
    if (l_from.bIsDirectory) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (!p_pszNew) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    l_dw = path::Map(p_pszNew, l_to);
    if (l_dw) return Fail(l_dw, FALSE);
    if (!l_to.bParentExists) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (l_to.bReadOnlyVolume) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (l_to.bExists) {
        if (p_bFailIfExists) return Fail(ERROR_FILE_EXISTS, FALSE);
        if (l_to.bIsDirectory || IsReadOnly(l_to.strHost)) return Fail(ERROR_ACCESS_DENIED, FALSE);
        // Host paths are compared, so two Windows spellings that map to one file are caught before
        // the copy opens it for writing.
        if (l_to.strHost == l_from.strHost) return Fail(ERROR_SHARING_VIOLATION, FALSE);
        if (fs::IsLockedAgainst(l_to.strHost, FILE_SHARE_WRITE))
            return Fail(ERROR_SHARING_VIOLATION, FALSE);
    }
    // The copy reads the source and writes the target as any other opener would.
    if (fs::IsLockedAgainst(l_from.strHost, FILE_SHARE_READ))
        return Fail(ERROR_SHARING_VIOLATION, FALSE);
    // Room is checked before the copy starts, so a full drive leaves an existing target as it was.
    if (!FitsOnDrive(l_from, l_to)) return Fail(ERROR_DISK_FULL, FALSE);
    l_dw = fs::CopyHostFile(l_from.strHost, l_to.strHost);
    if (l_dw) return Fail(l_dw, FALSE);
    return Succeed();
}

BOOL MoveFileEx(const wchar_t* p_pszExisting, const wchar_t* p_pszNew, DWORD p_dwFlags) {
    path::Mapped l_from, l_to;
    DWORD l_dw = MapExisting(p_pszExisting, l_from);
    if (l_dw) return Fail(l_dw, FALSE);
    if (!p_pszNew) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    l_dw = path::Map(p_pszNew, l_to);
    if (l_dw) return Fail(l_dw, FALSE);
    if (l_from.full.IsRoot()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (!l_to.bParentExists) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (l_from.bReadOnlyVolume || l_to.bReadOnlyVolume) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // When both names map to one host path, the target is the source itself, so it needs no
    // replace flag and must not be refused as existing.
    const bool l_bSamePlace = l_to.bExists && l_to.strHost == l_from.strHost;
    if (l_to.bExists && !l_bSamePlace) {
        if (!(p_dwFlags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS, FALSE);
        // Even with the replace flag, a folder or a read-only file is not overwritten.
        if (l_to.bIsDirectory || IsReadOnly(l_to.strHost)) return Fail(ERROR_ACCESS_DENIED, FALSE);
        if (fs::IsLockedAgainstDelete(l_to.strHost)) return Fail(ERROR_SHARING_VIOLATION, FALSE);
    }
    if (fs::IsLockedAgainstDelete(l_from.strHost)) return Fail(ERROR_SHARING_VIOLATION, FALSE);
    // Volumes are compared by their Windows roots. Two drives kept on one host file system still
    // count as different, although rename would work between them.
    const bool l_bSameVolume = text::EqualNoCase(l_from.full.Root(), l_to.full.Root());
    if (l_from.bIsDirectory) {
        if (!l_bSameVolume) return Fail(ERROR_NOT_SAME_DEVICE, FALSE);
        // The added slash limits the match to paths inside the folder: moving /d/a to /d/a/b is
        // refused, to /d/ab is not.
        if (l_to.strHost.compare(0, l_from.strHost.size() + 1, l_from.strHost + "/") == 0)
            return Fail(ERROR_SHARING_VIOLATION, FALSE); // into itself
        if (::rename(l_from.strHost.c_str(), l_to.strHost.c_str()) != 0)
            return Fail(Win32FromErrno(errno), FALSE);
        security::MovePathSecurity(l_from.full.ToString(), l_to.full.ToString());
        return Succeed();
    }
    if (!l_bSameVolume && !(p_dwFlags & MOVEFILE_COPY_ALLOWED))
        return Fail(ERROR_NOT_SAME_DEVICE, FALSE);
    // A move within one drive takes no further room, so only a move to another drive is measured.
    if (!l_bSameVolume && !FitsOnDrive(l_from, l_to)) return Fail(ERROR_DISK_FULL, FALSE);
    l_dw = MoveHostFile(l_from.strHost, l_to.strHost);
    if (l_dw) return Fail(l_dw, FALSE);
    // This comes after the move, so that the new data and names are what gets flushed; sync covers
    // all host file systems.
    if (p_dwFlags & MOVEFILE_WRITE_THROUGH) ::sync();
    // The descriptor goes with the file, also to another drive.
    security::MovePathSecurity(l_from.full.ToString(), l_to.full.ToString());
    return Succeed();
}

BOOL MoveFile(const wchar_t* p_pszExisting, const wchar_t* p_pszNew) {
    // MoveFile copies a file across drives by itself.
    return MoveFileEx(p_pszExisting, p_pszNew, MOVEFILE_COPY_ALLOWED);
}

BOOL DeleteFile(const wchar_t* p_pszFileName) {
    path::Mapped l_m;
    DWORD l_dw = MapExisting(p_pszFileName, l_m);
    if (l_dw) return Fail(l_dw, FALSE);
    if (l_m.bIsDirectory || l_m.bReadOnlyVolume) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // POSIX unlink looks at the folder's permissions, not the file's own, so a read-only file has
    // to be refused here.
    if (IsReadOnly(l_m.strHost)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (fs::IsLockedAgainstDelete(l_m.strHost)) return Fail(ERROR_SHARING_VIOLATION, FALSE);
    if (::unlink(l_m.strHost.c_str()) != 0) return Fail(Win32FromErrno(errno), FALSE);
    // Otherwise a later file of the same name would meet the old one's security record.
    security::ForgetPathSecurity(l_m.full.ToString());
    return Succeed();
}

BOOL CreateDirectory(const wchar_t* p_pszPathName, SECURITY_ATTRIBUTES*) {
    if (!p_pszPathName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    path::Mapped l_m;
    DWORD l_dw = path::Map(p_pszPathName, l_m);
    if (l_dw) return Fail(l_dw, FALSE);
    if (l_m.bExists) return Fail(ERROR_ALREADY_EXISTS, FALSE);
    if (!l_m.bParentExists) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    if (l_m.bReadOnlyVolume) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // The process's umask may take bits away from 0755.
    if (::mkdir(l_m.strHost.c_str(), 0755) != 0) return Fail(Win32FromErrno(errno), FALSE);
    return Succeed();
}

BOOL RemoveDirectory(const wchar_t* p_pszPathName) {
    path::Mapped l_m;
    DWORD l_dw = MapExisting(p_pszPathName, l_m);
    if (l_dw) return Fail(l_dw, FALSE);
    if (!l_m.bIsDirectory) return Fail(ERROR_DIRECTORY, FALSE);
    if (l_m.full.IsRoot() || l_m.bReadOnlyVolume) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (::rmdir(l_m.strHost.c_str()) != 0) {
        // POSIX lets a system report a folder that is not empty with either code.
        if (errno == ENOTEMPTY || errno == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY, FALSE);
        return Fail(Win32FromErrno(errno), FALSE);
    }
    security::ForgetPathSecurity(l_m.full.ToString());
    return Succeed();
}

DWORD GetFileAttributes(const wchar_t* p_pszFileName) {
    path::Mapped l_m;
    DWORD l_dw = MapExisting(p_pszFileName, l_m);
    if (l_dw) return Fail(l_dw, INVALID_FILE_ATTRIBUTES);
    struct stat l_st;
    if (::stat(l_m.strHost.c_str(), &l_st) != 0)
        return Fail(Win32FromErrno(errno), INVALID_FILE_ATTRIBUTES);
    SetLastError(ERROR_SUCCESS);
    DWORD l_dwAttr = fs::AttributesFromStat(l_st);
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it goes when another bit is added: a plain
    // file's 0x80 becomes 0x1 on a read-only volume.
    if (l_m.bReadOnlyVolume && !(l_dwAttr & FILE_ATTRIBUTE_DIRECTORY))
        l_dwAttr = (l_dwAttr & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY;
    // stat follows links and described the target, so the link itself needs a test of its own.
    if (fs::IsHostLink(l_m.strHost))
        l_dwAttr = (l_dwAttr & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
    return l_dwAttr;
}

BOOL SetFileAttributes(const wchar_t* p_pszFileName, DWORD p_dwAttributes) {
    path::Mapped l_m;
    DWORD l_dw = MapExisting(p_pszFileName, l_m);
    if (l_dw) return Fail(l_dw, FALSE);
    if (l_m.bReadOnlyVolume) return Fail(ERROR_ACCESS_DENIED, FALSE);
    struct stat l_st;
    if (::stat(l_m.strHost.c_str(), &l_st) != 0) return Fail(Win32FromErrno(errno), FALSE);
    // st_mode also holds the file type; the mask leaves the permission bits that chmod takes.
    if (::chmod(l_m.strHost.c_str(),
                fs::ModeWithAttributes(l_st.st_mode, p_dwAttributes) & 07777) != 0)
        return Fail(Win32FromErrno(errno), FALSE);
    return Succeed();
}

BOOL GetFileAttributesEx(const wchar_t* p_pszFileName, GET_FILEEX_INFO_LEVELS p_level,
                         void* p_pInfo) {
    if (p_level != GetFileExInfoStandard || !p_pInfo) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    path::Mapped l_m;
    DWORD l_dw = MapExisting(p_pszFileName, l_m);
    if (l_dw) return Fail(l_dw, FALSE);
    struct stat l_st;
    if (::stat(l_m.strHost.c_str(), &l_st) != 0) return Fail(Win32FromErrno(errno), FALSE);
    auto* l_pData = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(p_pInfo);
    l_pData->dwFileAttributes = fs::AttributesFromStat(l_st);
    l_pData->ftCreationTime = fs::FileTimeFromTimespec(l_st.st_ctim);
    l_pData->ftLastAccessTime = fs::FileTimeFromTimespec(l_st.st_atim);
    l_pData->ftLastWriteTime = fs::FileTimeFromTimespec(l_st.st_mtim);
    // Windows gives folders no size, while stat reports one for them.
    ULONGLONG l_nSize = S_ISDIR(l_st.st_mode) ? 0 : static_cast<ULONGLONG>(l_st.st_size);
    // A size of 5 GiB, 0x140000000, is split into high 1 and low 0x40000000.
    l_pData->nFileSizeHigh = static_cast<DWORD>(l_nSize >> 32);
    l_pData->nFileSizeLow = static_cast<DWORD>(l_nSize);
    return Succeed();
}

} // namespace win
