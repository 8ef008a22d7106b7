/*
 * Gives Win32 file handles on top of POSIX descriptors. An open is checked against a process-wide
 * list of open files, guarded by one mutex, which stands in for Windows' share modes; the
 * resulting object owns the descriptor and its list entry until it is destroyed. The handle calls
 * look that object up first, then translate errno into a Win32 last error. Calls that use the file
 * position take the object's own mutex. A folder reader keeps a directory descriptor to skip
 * repeated path lookups, and falls back to the full open for names it cannot take directly.
 */
#include "win/fs/Files.h"

#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/DriveRoom.h"
#include "win/fs/HostFile.h"
#include "win/machine/PathMap.h"
#include "win/net/NetUse.h"
#include "win/text/Encoding.h"

#include <cerrno>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// One entry per open, so a file opened twice has two. Device and inode identify the file, so two
// host paths to the same file still meet the same sharing check.
struct OpenRecord {
    dev_t dev;
    ino_t ino;
    DWORD dwAccess; // normalised: FILE_READ_DATA | FILE_WRITE_DATA | DELETE
    DWORD dwShare;
};

// Allocated once and not freed, like the list below, so file objects destroyed during process exit
// can still lock it and remove their entries.
std::mutex& OpenMutex() {
    static std::mutex* s_p = new std::mutex;
    return *s_p;
}
// A list because each FileObject keeps an iterator to its entry: adding or erasing other entries
// leaves that iterator valid, which a vector would not.
std::list<OpenRecord>& OpenFiles() {
    static auto* s_p = new std::list<OpenRecord>;
    return *s_p;
}

// Folds generic and specific rights into the three bits the sharing check compares. Appending
// counts as writing, so FILE_APPEND_DATA alone gives FILE_WRITE_DATA, and GENERIC_ALL gives all
// three. Other bits are dropped, so a request without read, write or delete rights becomes 0.
DWORD NormaliseAccess(DWORD p_dwAccess) {
    DWORD l_dw = 0;
    if (p_dwAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) l_dw |= FILE_READ_DATA;
    if (p_dwAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        l_dw |= FILE_WRITE_DATA;
    if (p_dwAccess & (DELETE | GENERIC_ALL)) l_dw |= DELETE;
    return l_dw;
}

// Windows' sharing rule: every open must allow what the others do, both ways.
bool SharingAllows(const OpenRecord& p_existing, DWORD p_dwAccess, DWORD p_dwShare) {
    auto l_allows = [](DWORD p_dwShare, DWORD p_dwAccess) {
        if ((p_dwAccess & FILE_READ_DATA) && !(p_dwShare & FILE_SHARE_READ)) return false;
        if ((p_dwAccess & FILE_WRITE_DATA) && !(p_dwShare & FILE_SHARE_WRITE)) return false;
        if ((p_dwAccess & DELETE) && !(p_dwShare & FILE_SHARE_DELETE)) return false;
        return true;
    };
    // Both directions are needed. If the existing open reads and shares only FILE_SHARE_READ, a
    // new open for writing fails the first half however much it shares itself; a new reader that
    // shares nothing passes the first half but fails the second, because the existing open reads.
    return l_allows(p_existing.dwShare, p_dwAccess) && l_allows(p_dwShare, p_existing.dwAccess);
}

// Takes the open's place among the open files of this process, unless Windows' sharing rule
// refuses it; false for a sharing violation.
bool TakeShare(const struct stat& p_st, DWORD p_dwAccess, DWORD p_dwShare,
               std::list<OpenRecord>::iterator& p_record) {
    // The check and the insertion happen under one lock; otherwise two conflicting opens could
    // both pass the check before either was listed.
    std::lock_guard<std::mutex> l_lock(OpenMutex());
    for (const auto& l_r : OpenFiles())
        if (l_r.dev == p_st.st_dev && l_r.ino == p_st.st_ino &&
            !SharingAllows(l_r, p_dwAccess, p_dwShare))
            return false;
    p_record = OpenFiles().insert(OpenFiles().end(),
                                  OpenRecord{p_st.st_dev, p_st.st_ino, p_dwAccess, p_dwShare});
    return true;
}

// Owns the descriptor and the list entry taken by TakeShare, so once it is constructed nobody else
// may close the one or erase the other. Calls hold it through a shared_ptr, so a file in use
// outlives a handle closed meanwhile by another thread.
class FileObject : public HandleObject {
public:
    FileObject(int p_fd, std::string p_strHost, std::list<OpenRecord>::iterator p_record,
               bool p_bAppend, bool p_bDeleteOnClose, fs::DriveRoom p_room,
               std::int64_t p_nShareTree)
        : m_fd(p_fd), m_strHost(std::move(p_strHost)), m_record(p_record), m_bAppend(p_bAppend),
          m_bDeleteOnClose(p_bDeleteOnClose), m_room(p_room),
          m_pTree(p_nShareTree ? std::make_unique<net::TreeOpen>(p_nShareTree) : nullptr) {}
    ~FileObject() override {
        ::close(m_fd);
        // TakeShare and IsLockedAgainst may be walking the list in another thread, so the entry is
        // removed under the list's lock. The unlink follows while the lock is still held.
        std::lock_guard<std::mutex> l_lock(OpenMutex());
        OpenFiles().erase(m_record);
        if (m_bDeleteOnClose) ::unlink(m_strHost.c_str());
    }
    int m_fd;
    std::string m_strHost;
    // Nothing changes an entry after it is inserted, so ReadFile and WriteFile read its dwAccess
    // without taking OpenMutex.
    std::list<OpenRecord>::iterator m_record;
    // Set for an open with append but no plain write access: WriteFile then moves to the end
    // before writing, whatever the position was.
    bool m_bAppend;
    bool m_bDeleteOnClose;
    fs::DriveRoom m_room;                   // a drive that fills: writes past its room fail
    std::unique_ptr<net::TreeOpen> m_pTree; // set for a file on a share that asks for a logon
    std::mutex m_mutex; // the file position is shared by threads using one handle
};

// The plain lookup, without the share connection test, so HostPathOf still answers for a file
// whose connection has ended.
std::shared_ptr<FileObject> FileOf(HANDLE p_hFile) {
    return LookupHandleAs<FileObject>(p_hFile);
}

// The handle's file for an operation: none for an unknown handle, nor for one whose share
// connection ended, with the last error Windows gives for each.
std::shared_ptr<FileObject> UsableFileOf(HANDLE p_hFile) {
    auto l_pFile = FileOf(p_hFile);
    if (!l_pFile) return Fail(ERROR_INVALID_HANDLE, nullptr);
    // m_pTree is null for a file not opened through such a share, so it is tested before IsCut.
    if (l_pFile->m_pTree && l_pFile->m_pTree->IsCut()) return Fail(ERROR_NETNAME_DELETED, nullptr);
    return l_pFile;
}

} // namespace

namespace fs {

// An entry blocks only when it has none of the bits in p_dwShareNeeded, so pass a single
// FILE_SHARE_* flag: with two, an open sharing just one of them would not count as a lock.
bool IsLockedAgainst(const struct stat& p_st, DWORD p_dwShareNeeded) {
    std::lock_guard<std::mutex> l_lock(OpenMutex());
    for (const auto& l_r : OpenFiles())
        if (l_r.dev == p_st.st_dev && l_r.ino == p_st.st_ino && !(l_r.dwShare & p_dwShareNeeded))
            return true;
    return false;
}

bool IsLockedAgainst(const std::string& p_strHost, DWORD p_dwShareNeeded) {
    {
        // The lock ends with this block because the overload called below takes the same mutex,
        // and std::mutex cannot be locked twice by one thread. With nothing open, the stat is
        // saved as well.
        std::lock_guard<std::mutex> l_lock(OpenMutex());
        if (OpenFiles().empty()) return false;
    }
    struct stat l_st;
    // A path that cannot be examined, such as a missing file, counts as not locked.
    return ::stat(p_strHost.c_str(), &l_st) == 0 && IsLockedAgainst(l_st, p_dwShareNeeded);
}

bool IsLockedAgainstDelete(const std::string& p_strHost) {
    return IsLockedAgainst(p_strHost, FILE_SHARE_DELETE);
}

std::string HostPathOf(HANDLE p_hFile) {
    auto l_pFile = FileOf(p_hFile);
    return l_pFile ? l_pFile->m_strHost : std::string();
}

FolderReader::~FolderReader() {
    Close();
}

// Can be called repeatedly: m_fd of -1 marks the reader as closed. Files already opened through
// the reader have descriptors of their own and stay usable.
void FolderReader::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_strFolder.clear();
    m_strHost.clear();
    m_room = DriveRoom();
}

DWORD FolderReader::Open(const std::wstring& p_strFolder) {
    Close();
    m_strFolder = p_strFolder;
    while (!m_strFolder.empty() && (m_strFolder.back() == L'\\' || m_strFolder.back() == L'/'))
        m_strFolder.pop_back();
    path::Mapped l_mapped;
    if (DWORD l_dw = path::Map(p_strFolder, l_mapped)) return l_dw;
    if (!l_mapped.bExists) return ERROR_PATH_NOT_FOUND;
    if (!l_mapped.bIsDirectory) return ERROR_DIRECTORY;
    // A share's connection is looked at by every open: left to CreateFile.
    if (l_mapped.nShareTree) return ERROR_SUCCESS;
    // The descriptor refers to the directory itself, so openat keeps working in it even if the
    // path is later renamed or replaced.
    m_fd = ::open(l_mapped.strHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return Win32FromErrno(errno);
    m_strHost = l_mapped.strHost;
    m_room = DriveRoom::Of(l_mapped.full);
    return ERROR_SUCCESS;
}

HANDLE FolderReader::OpenFile(const std::wstring& p_strName, DWORD p_dwShare, DWORD p_dwFlags,
                              ULONGLONG* p_pnSize) const {
    // The slow way, with the same results as a direct open: the size is filled in too, and if it
    // cannot be had the handle is closed rather than returned without a size.
    auto l_viaPath = [&] {
        HANDLE l_h = CreateFile((m_strFolder + L"\\" + p_strName).c_str(), GENERIC_READ, p_dwShare,
                                nullptr, OPEN_EXISTING, p_dwFlags, nullptr);
        LARGE_INTEGER l_size;
        if (l_h != INVALID_HANDLE_VALUE && p_pnSize) {
            if (!GetFileSizeEx(l_h, &l_size)) {
                // Saved before CloseHandle, which could otherwise replace the error to be
                // reported.
                const DWORD l_dw = GetLastError();
                CloseHandle(l_h);
                return Fail(l_dw, INVALID_HANDLE_VALUE);
            }
            *p_pnSize = static_cast<ULONGLONG>(l_size.QuadPart);
            SetLastError(ERROR_SUCCESS);
        }
        return l_h;
    };
    // Only a plain name the folder holds as given is opened here; what the path map would
    // change or refuse (dots, blanks, devices, links, another case) goes its own way.
    if (m_fd < 0 || p_strName.empty() || (p_dwFlags & FILE_FLAG_DELETE_ON_CLOSE) ||
        p_strName.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos || p_strName.back() == L'.' ||
        p_strName.back() == L' ' || path::IsReservedDeviceName(p_strName))
        return l_viaPath();
    // Control characters are also left to the path map rather than handed to the host.
    for (wchar_t l_ch : p_strName)
        if (l_ch < 32) return l_viaPath();
    const std::string l_strName = text::WideToUtf8(p_strName);
    // The host compares names exactly, so a name in another case fails here and is found by the
    // path map instead. O_NOFOLLOW makes a link fail too, leaving CreateFile to decide whether it
    // may be followed.
    int l_fd = ::openat(m_fd, l_strName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (l_fd < 0) return l_viaPath();
    struct stat l_st;
    // A folder can be opened read-only on the host, so a successful openat does not yet mean a
    // file. CreateFile then gives the proper error code.
    if (::fstat(l_fd, &l_st) != 0 || !S_ISREG(l_st.st_mode)) {
        ::close(l_fd);
        return l_viaPath();
    }
    std::list<OpenRecord>::iterator l_record;
    // A sharing violation is final, with no second try through CreateFile, which would meet the
    // same list of open files.
    if (!TakeShare(l_st, FILE_READ_DATA, p_dwShare, l_record)) {
        ::close(l_fd);
        return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
    }
    // No append, delete-on-close or share connection can apply: the open is read-only, the delete
    // flag was sent to CreateFile above, and a share never sets m_fd.
    auto l_pFile = std::make_shared<FileObject>(l_fd, m_strHost + "/" + l_strName, l_record, false,
                                                false, m_room, 0);
    HANDLE l_h = RegisterHandle(l_pFile);
    if (p_pnSize) *p_pnSize = static_cast<ULONGLONG>(l_st.st_size);
    SetLastError(ERROR_SUCCESS);
    return l_h;
}

} // namespace fs

// Works in a fixed order: arguments, path, disposition and read-only checks, host open, sharing,
// and only then truncation and attributes, so a refused open leaves an existing file's contents
// alone. The security attributes and template handle are ignored.
HANDLE CreateFile(const wchar_t* p_pszFileName, DWORD p_dwDesiredAccess, DWORD p_dwShareMode,
                  SECURITY_ATTRIBUTES*, DWORD p_dwCreationDisposition, DWORD p_dwFlagsAndAttributes,
                  HANDLE) {
    if (!p_pszFileName) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    // The five dispositions are consecutive values, so a range test covers them.
    if (p_dwCreationDisposition < CREATE_NEW || p_dwCreationDisposition > TRUNCATE_EXISTING)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    path::Mapped l_mapped;
    DWORD l_dwError = path::Map(p_pszFileName, l_mapped);
    if (l_dwError) return Fail(l_dwError, INVALID_HANDLE_VALUE);
    if (l_mapped.full.IsRoot() || l_mapped.bIsDirectory)
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    // A missing folder and a missing file have different codes: the first gives
    // ERROR_PATH_NOT_FOUND here, the second ERROR_FILE_NOT_FOUND below, and only when the
    // disposition does not create.
    if (!l_mapped.bParentExists) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);

    const DWORD l_dwAccess = NormaliseAccess(p_dwDesiredAccess);
    const bool l_bWrite = (l_dwAccess & FILE_WRITE_DATA) != 0;
    const bool l_bCreates =
        p_dwCreationDisposition != OPEN_EXISTING && p_dwCreationDisposition != TRUNCATE_EXISTING;
    const bool l_bTruncates =
        p_dwCreationDisposition == CREATE_ALWAYS || p_dwCreationDisposition == TRUNCATE_EXISTING;

    if (l_mapped.bExists) {
        if (p_dwCreationDisposition == CREATE_NEW)
            return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
        // Only the mode is filled in, taken from the path lookup to spare another stat.
        struct stat l_st = {};
        l_st.st_mode = l_mapped.nHostMode; // as the path map found it
        if ((l_bWrite || l_bTruncates) && (fs::AttributesFromStat(l_st) & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    } else if (!l_bCreates) {
        return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    // On a read-only volume, opening an existing file without writing or truncating still works;
    // creating one is refused even for read access.
    if (l_mapped.bReadOnlyVolume && (l_bWrite || l_bTruncates || !l_mapped.bExists))
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);

    int l_nFlags = O_CLOEXEC;
    l_nFlags |= (l_dwAccess & FILE_WRITE_DATA) ? ((l_dwAccess & FILE_READ_DATA) ? O_RDWR : O_WRONLY)
                                               : O_RDONLY;
    // O_EXCL makes the open fail if the file appeared after the path lookup. The unlink after a
    // sharing violation can therefore only remove a file this call created.
    if (!l_mapped.bExists) l_nFlags |= O_CREAT | O_EXCL;
    // TRUNCATE_EXISTING or CREATE_ALWAYS with read access alone still needs a writable descriptor
    // for ftruncate. The handle does not gain write access, since WriteFile checks the recorded
    // access. O_TRUNC is not used because it would empty the file before the sharing check.
    if (l_mapped.bExists && l_bTruncates && !(l_nFlags & (O_WRONLY | O_RDWR))) l_nFlags |= O_RDWR;

    DWORD l_dwAttributes = p_dwFlagsAndAttributes & 0xFFFF;
    if (l_dwAttributes == 0 || l_dwAttributes == FILE_ATTRIBUTE_NORMAL)
        l_dwAttributes = FILE_ATTRIBUTE_ARCHIVE;
    int l_fd = ::open(l_mapped.strHost.c_str(), l_nFlags, 0644);
    if (l_fd < 0) return Fail(Win32FromErrno(errno), INVALID_HANDLE_VALUE);

    struct stat l_st;
    ::fstat(l_fd, &l_st);
    std::list<OpenRecord>::iterator l_record;
    if (!TakeShare(l_st, l_dwAccess, p_dwShareMode, l_record)) {
        ::close(l_fd);
        if (!l_mapped.bExists) ::unlink(l_mapped.strHost.c_str());
        return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
    }
    if (l_mapped.bExists && l_bTruncates) {
        if (::ftruncate(l_fd, 0) != 0) {
            DWORD l_dw = Win32FromErrno(errno);
            std::lock_guard<std::mutex> l_lock(OpenMutex());
            // No FileObject exists yet to release the entry, so it is erased by hand; left behind,
            // it would keep blocking later opens of the file.
            OpenFiles().erase(l_record);
            ::close(l_fd);
            return Fail(l_dw, INVALID_HANDLE_VALUE);
        }
    }
    // The mode given to open is reduced by the process umask, while fchmod sets it exactly. The
    // 07777 mask drops the file type bits and keeps the permissions.
    if (!l_mapped.bExists || p_dwCreationDisposition == CREATE_ALWAYS)
        ::fchmod(l_fd,
                 fs::ModeWithAttributes(S_IFREG | 0644, l_dwAttributes & ~FILE_ATTRIBUTE_READONLY) &
                     07777);
    // A new read-only file is still writable through the handle that made it, as on Windows.
    if (!l_mapped.bExists && (l_dwAttributes & FILE_ATTRIBUTE_READONLY))
        ::fchmod(l_fd, fs::ModeWithAttributes(S_IFREG | 0644, l_dwAttributes) & 07777);

    // FILE_APPEND_DATA alone makes an append handle; together with GENERIC_WRITE or
    // FILE_WRITE_DATA, writes go to the current position.
    auto l_pFile =
        std::make_shared<FileObject>(l_fd, l_mapped.strHost, l_record,
                                     (p_dwDesiredAccess & FILE_APPEND_DATA) &&
                                         !(p_dwDesiredAccess & (GENERIC_WRITE | FILE_WRITE_DATA)),
                                     (p_dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0,
                                     fs::DriveRoom::Of(l_mapped.full), l_mapped.nShareTree);
    HANDLE l_h = RegisterHandle(l_pFile);
    // ERROR_ALREADY_EXISTS accompanies a valid handle here and tells the caller that the file was
    // there before. It is set last so that no earlier step overwrites it.
    SetLastError(l_mapped.bExists && (p_dwCreationDisposition == CREATE_ALWAYS ||
                                      p_dwCreationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return l_h;
}

// Reads until the request is filled or the file ends. With 60 bytes left and 100 asked for, the
// first read gives 60, the next gives 0, and the call returns TRUE with a count of 60; at the end
// of the file it is TRUE with 0.
BOOL ReadFile(HANDLE p_hFile, void* p_pBuffer, DWORD p_nToRead, DWORD* p_pnRead, void*) {
    auto l_pFile = UsableFileOf(p_hFile);
    if (p_pnRead) *p_pnRead = 0;
    if (!l_pFile) return FALSE;
    if (!(l_pFile->m_record->dwAccess & FILE_READ_DATA)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    std::lock_guard<std::mutex> l_lock(l_pFile->m_mutex);
    DWORD l_nDone = 0;
    auto* l_p = static_cast<char*>(p_pBuffer);
    while (l_nDone < p_nToRead) {
        ssize_t l_n = ::read(l_pFile->m_fd, l_p + l_nDone, p_nToRead - l_nDone);
        if (l_n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply repeated.
            if (errno == EINTR) continue;
            // Bytes read before the failure are still reported, and the file position has moved
            // past them.
            if (p_pnRead) *p_pnRead = l_nDone;
            return Fail(Win32FromErrno(errno), FALSE);
        }
        if (l_n == 0) break;
        l_nDone += static_cast<DWORD>(l_n);
    }
    if (p_pnRead) *p_pnRead = l_nDone;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WriteFile(HANDLE p_hFile, const void* p_pBuffer, DWORD p_nToWrite, DWORD* p_pnWritten, void*) {
    auto l_pFile = UsableFileOf(p_hFile);
    if (p_pnWritten) *p_pnWritten = 0;
    if (!l_pFile) return FALSE;
    if (!(l_pFile->m_record->dwAccess & FILE_WRITE_DATA)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    std::lock_guard<std::mutex> l_lock(l_pFile->m_mutex);
    // Done under the handle's mutex on each call, so a seek by another thread cannot slip in
    // between this and the write.
    if (l_pFile->m_bAppend) ::lseek(l_pFile->m_fd, 0, SEEK_END);
    // On a drive that fills, what fits is written and the rest fails as on a full volume.
    DWORD l_nWrite = p_nToWrite;
    if (l_pFile->m_room.IsLimited()) {
        struct stat l_st;
        off_t l_pos = ::lseek(l_pFile->m_fd, 0, SEEK_CUR);
        if (l_pos >= 0 && ::fstat(l_pFile->m_fd, &l_st) == 0) {
            // Only growth uses up room, so overwriting existing bytes is not limited. With size
            // 100, position 80 and 50 bytes to write, the end is 130 and the growth 30; if 10 of
            // those fit, 50 - (30 - 10) = 30 bytes are written. The sum is made in 64 bits so that
            // it cannot wrap like a DWORD.
            const ULONGLONG l_nEnd = static_cast<ULONGLONG>(l_pos) + p_nToWrite;
            const ULONGLONG l_nSize = static_cast<ULONGLONG>(l_st.st_size);
            if (l_nEnd > l_nSize) {
                const ULONGLONG l_nGrowth = l_nEnd - l_nSize;
                const ULONGLONG l_nFits = l_pFile->m_room.Fits(l_nGrowth);
                l_nWrite = static_cast<DWORD>(p_nToWrite - (l_nGrowth - l_nFits));
            }
        }
    }
    DWORD l_nDone = 0;
    const auto* l_p = static_cast<const char*>(p_pBuffer);
    while (l_nDone < l_nWrite) {
        ssize_t l_n = ::write(l_pFile->m_fd, l_p + l_nDone, l_nWrite - l_nDone);
        if (l_n < 0) {
            if (errno == EINTR) continue;
            if (p_pnWritten) *p_pnWritten = l_nDone;
            return Fail(Win32FromErrno(errno), FALSE);
        }
        l_nDone += static_cast<DWORD>(l_n);
    }
    if (p_pnWritten) *p_pnWritten = l_nDone;
    // Reported after the part that fits is written, so the caller gets FALSE together with a count
    // above zero when something did fit.
    if (l_nWrite < p_nToWrite) return Fail(ERROR_DISK_FULL, FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE p_hFile) {
    auto l_pFile = UsableFileOf(p_hFile);
    if (!l_pFile) return FALSE;
    if (::fsync(l_pFile->m_fd) != 0) return Fail(Win32FromErrno(errno), FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Makes the current position the file's length: at position 10, a file of 100 bytes is cut to 10,
// while a position past the end extends it with zero bytes. The position itself does not move.
BOOL SetEndOfFile(HANDLE p_hFile) {
    auto l_pFile = UsableFileOf(p_hFile);
    if (!l_pFile) return FALSE;
    if (!(l_pFile->m_record->dwAccess & FILE_WRITE_DATA)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    std::lock_guard<std::mutex> l_lock(l_pFile->m_mutex);
    off_t l_pos = ::lseek(l_pFile->m_fd, 0, SEEK_CUR);
    if (l_pos < 0 || ::ftruncate(l_pFile->m_fd, l_pos) != 0)
        return Fail(Win32FromErrno(errno), FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE p_hFile, LARGE_INTEGER p_distance, LARGE_INTEGER* p_pNewPos,
                      DWORD p_dwMethod) {
    auto l_pFile = UsableFileOf(p_hFile);
    if (!l_pFile) return FALSE;
    int l_whence = p_dwMethod == FILE_BEGIN     ? SEEK_SET
                   : p_dwMethod == FILE_CURRENT ? SEEK_CUR
                   : p_dwMethod == FILE_END     ? SEEK_END
                                                : -1;
    if (l_whence < 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard<std::mutex> l_lock(l_pFile->m_mutex);
    // The end can only be learned by seeking there, so the old position is restored at once. A
    // call refused below then leaves it unchanged.
    off_t l_cur = ::lseek(l_pFile->m_fd, 0, SEEK_CUR);
    off_t l_end = ::lseek(l_pFile->m_fd, 0, SEEK_END);
    ::lseek(l_pFile->m_fd, l_cur, SEEK_SET);
    long long l_base = l_whence == SEEK_SET ? 0 : l_whence == SEEK_CUR ? l_cur : l_end;
    // With a size of 100, FILE_END and -30 give 70, while -130 gives -30 and ERROR_NEGATIVE_SEEK.
    // A target past the end is accepted; the file does not grow until something is written there
    // or SetEndOfFile is called.
    long long l_target = l_base + p_distance.QuadPart;
    if (l_target < 0) return Fail(ERROR_NEGATIVE_SEEK, FALSE);
    if (::lseek(l_pFile->m_fd, static_cast<off_t>(l_target), SEEK_SET) < 0)
        return Fail(Win32FromErrno(errno), FALSE);
    if (p_pNewPos) p_pNewPos->QuadPart = l_target;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Without a high part the distance is a signed 32-bit value, so -1 moves back one byte. With one,
// the two halves form a 64-bit distance: high 0 and low -1 mean 4294967295 forward. The cast to
// DWORD keeps the low half's sign from spilling into the high half.
DWORD SetFilePointer(HANDLE p_hFile, LONG p_nDistance, LONG* p_pnDistanceHigh, DWORD p_dwMethod) {
    LARGE_INTEGER l_dist;
    if (p_pnDistanceHigh)
        l_dist.QuadPart =
            (static_cast<LONGLONG>(*p_pnDistanceHigh) << 32) | static_cast<DWORD>(p_nDistance);
    else
        l_dist.QuadPart = p_nDistance;
    LARGE_INTEGER l_new;
    if (!SetFilePointerEx(p_hFile, l_dist, &l_new, p_dwMethod)) return INVALID_SET_FILE_POINTER;
    if (p_pnDistanceHigh) *p_pnDistanceHigh = static_cast<LONG>(l_new.QuadPart >> 32);
    // A valid low half can equal INVALID_SET_FILE_POINTER. SetFilePointerEx has set the last error
    // to ERROR_SUCCESS, which lets the caller tell the two apart.
    return static_cast<DWORD>(l_new.QuadPart);
}

BOOL GetFileSizeEx(HANDLE p_hFile, LARGE_INTEGER* p_pSize) {
    auto l_pFile = UsableFileOf(p_hFile);
    if (!l_pFile) return FALSE;
    if (!p_pSize) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    struct stat l_st;
    if (::fstat(l_pFile->m_fd, &l_st) != 0) return Fail(Win32FromErrno(errno), FALSE);
    p_pSize->QuadPart = l_st.st_size;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Splits the 64-bit size: 5368709120 bytes give a high part of 1 and return 1073741824. Without
// p_pnHigh the upper half is lost. As with SetFilePointer, a low half equal to INVALID_FILE_SIZE
// is told from failure by the last error.
DWORD GetFileSize(HANDLE p_hFile, DWORD* p_pnHigh) {
    LARGE_INTEGER l_size;
    if (!GetFileSizeEx(p_hFile, &l_size)) return INVALID_FILE_SIZE;
    if (p_pnHigh) *p_pnHigh = static_cast<DWORD>(static_cast<ULONGLONG>(l_size.QuadPart) >> 32);
    return static_cast<DWORD>(l_size.QuadPart);
}

BOOL GetFileTime(HANDLE p_hFile, FILETIME* p_pCreation, FILETIME* p_pAccess, FILETIME* p_pWrite) {
    auto l_pFile = UsableFileOf(p_hFile);
    if (!l_pFile) return FALSE;
    struct stat l_st;
    if (::fstat(l_pFile->m_fd, &l_st) != 0) return Fail(Win32FromErrno(errno), FALSE);
    // Taken from st_ctim, the host's time of the last status change, which also moves when the
    // mode is changed.
    if (p_pCreation) *p_pCreation = fs::FileTimeFromTimespec(l_st.st_ctim);
    if (p_pAccess) *p_pAccess = fs::FileTimeFromTimespec(l_st.st_atim);
    if (p_pWrite) *p_pWrite = fs::FileTimeFromTimespec(l_st.st_mtim);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The creation time is ignored, as futimens takes only access and modification times, in that
// order. UTIME_OMIT leaves a time as it is, so a null pointer means no change.
BOOL SetFileTime(HANDLE p_hFile, const FILETIME*, const FILETIME* p_pAccess,
                 const FILETIME* p_pWrite) {
    auto l_pFile = UsableFileOf(p_hFile);
    if (!l_pFile) return FALSE;
    struct timespec l_times[2];
    l_times[0].tv_nsec = UTIME_OMIT;
    l_times[1].tv_nsec = UTIME_OMIT;
    if (p_pAccess) l_times[0] = fs::TimespecFromFileTime(*p_pAccess);
    if (p_pWrite) l_times[1] = fs::TimespecFromFileTime(*p_pWrite);
    if (::futimens(l_pFile->m_fd, l_times) != 0) return Fail(Win32FromErrno(errno), FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace win
