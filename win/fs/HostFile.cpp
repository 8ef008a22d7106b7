/*
 * Translates Windows attributes and FILETIME values to and from the mode bits and timespecs of
 * host files, and copies a file together with both. AttributesFromStat and ModeWithAttributes are
 * the two directions of one mapping, so a bit changed in one has to change in the other.
 * CopyHostFile relies on it too: by copying the source's mode it carries the attributes along. No
 * state is kept between calls.
 */
#include "win/fs/HostFile.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/FileTypes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace win::fs {

namespace {
constexpr long long kEpochDiff = 11644473600LL; // seconds from 1601 to 1970
}

// A file of mode 01444 gives READONLY | HIDDEN; a folder of mode 0755 gives DIRECTORY alone.
DWORD AttributesFromStat(const struct stat& p_st) {
    DWORD l_dw = 0;
    if (S_ISDIR(p_st.st_mode)) l_dw |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(p_st.st_mode & S_IWUSR)) l_dw |= FILE_ATTRIBUTE_READONLY;
    if (p_st.st_mode & S_ISVTX) l_dw |= FILE_ATTRIBUTE_HIDDEN;
    if (p_st.st_mode & S_ISGID) l_dw |= FILE_ATTRIBUTE_SYSTEM;
    // Folders are left out because for them this bit grants passage to others and says nothing
    // about archiving.
    if (!S_ISDIR(p_st.st_mode) && (p_st.st_mode & S_IXOTH)) l_dw |= FILE_ATTRIBUTE_ARCHIVE;
    // NORMAL is valid only on its own, so it stands in when no other attribute was found.
    if (l_dw == 0) l_dw = FILE_ATTRIBUTE_NORMAL;
    return l_dw;
}

// lstat looks at the link itself where stat would follow it. A path that cannot be examined counts
// as no link.
bool IsHostLink(const std::string& p_strHost) {
    struct stat l_st;
    return ::lstat(p_strHost.c_str(), &l_st) == 0 && S_ISLNK(l_st.st_mode);
}

// Clears the four attribute bits first, so attributes absent from p_dwAttributes are removed. A
// file of mode 0644 given READONLY | ARCHIVE becomes 0445.
mode_t ModeWithAttributes(mode_t p_mode, DWORD p_dwAttributes) {
    mode_t l_mode = p_mode & ~(S_IWUSR | S_ISVTX | S_ISGID | S_IXOTH);
    l_mode |= S_IRUSR;
    if (!(p_dwAttributes & FILE_ATTRIBUTE_READONLY)) l_mode |= S_IWUSR;
    if (p_dwAttributes & FILE_ATTRIBUTE_HIDDEN) l_mode |= S_ISVTX;
    if (p_dwAttributes & FILE_ATTRIBUTE_SYSTEM) l_mode |= S_ISGID;
    if (!S_ISDIR(p_mode) && (p_dwAttributes & FILE_ATTRIBUTE_ARCHIVE)) l_mode |= S_IXOTH;
    if (S_ISDIR(p_mode))
        l_mode |= S_IXUSR | S_IWUSR; // a folder stays usable; Windows ignores its read-only bit
    return l_mode;
}

FILETIME FileTimeFromTimespec(const struct timespec& p_ts) {
    long long l_n =
        (static_cast<long long>(p_ts.tv_sec) + kEpochDiff) * 10000000LL + p_ts.tv_nsec / 100;
    // Times before 1601 have no FILETIME and become 0.
    if (l_n < 0) l_n = 0;
    return U64ToFileTime(static_cast<ULONGLONG>(l_n));
}

struct timespec TimespecFromFileTime(const FILETIME& p_ft) {
    ULONGLONG l_n = FileTimeToU64(p_ft);
    struct timespec l_ts;
    // The subtraction is signed, so times before 1970 come out as negative seconds.
    l_ts.tv_sec = static_cast<time_t>(static_cast<long long>(l_n / 10000000ULL) - kEpochDiff);
    l_ts.tv_nsec = static_cast<long>((l_n % 10000000ULL) * 100);
    return l_ts;
}

DWORD CopyHostFile(const std::string& p_strFrom, const std::string& p_strTo) {
    int l_fdIn = ::open(p_strFrom.c_str(), O_RDONLY | O_CLOEXEC);
    if (l_fdIn < 0) return Win32FromErrno(errno);
    struct stat l_st;
    if (::fstat(l_fdIn, &l_st) != 0) {
        DWORD l_dw = Win32FromErrno(errno);
        ::close(l_fdIn);
        return l_dw;
    }
    int l_fdOut = ::open(p_strTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (l_fdOut < 0) {
        DWORD l_dw = Win32FromErrno(errno);
        ::close(l_fdIn);
        return l_dw;
    }
    DWORD l_dwError = ERROR_SUCCESS;
    off_t l_nLeft = l_st.st_size;
    while (l_nLeft > 0) {
        // Null offsets make both calls use and advance the descriptors' own positions, so sendfile
        // carries on where copy_file_range stopped.
        ssize_t l_n =
            ::copy_file_range(l_fdIn, nullptr, l_fdOut, nullptr, static_cast<size_t>(l_nLeft), 0);
        if (l_n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            l_n = ::sendfile(l_fdOut, l_fdIn, nullptr, static_cast<size_t>(l_nLeft));
        if (l_n < 0) {
            if (errno == EINTR) continue;
            l_dwError = Win32FromErrno(errno);
            break;
        }
        if (l_n == 0) break; // the source shrank under us
        l_nLeft -= l_n;
    }
    // Times go on after the data, since each write would renew the modification time. The mode is
    // set explicitly because the umask may have trimmed the one given to open.
    if (l_dwError == ERROR_SUCCESS) {
        struct timespec l_times[2] = {l_st.st_atim, l_st.st_mtim};
        ::futimens(l_fdOut, l_times);
        ::fchmod(l_fdOut, l_st.st_mode & 07777);
    }
    // Some file systems report a failed write only on close.
    if (::close(l_fdOut) != 0 && l_dwError == ERROR_SUCCESS) l_dwError = Win32FromErrno(errno);
    ::close(l_fdIn);
    if (l_dwError != ERROR_SUCCESS) ::unlink(p_strTo.c_str());
    return l_dwError;
}

} // namespace win::fs
