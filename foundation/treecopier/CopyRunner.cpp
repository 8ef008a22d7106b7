/*
 * Works through the plan's entries in order and copies them into a local folder or onto an FTP
 * server. Run picks the direction, and the two loops, ToLocal and ToFtp, hand each failed entry to
 * FileFailed, which records it and decides whether to go on. The loops return success even then;
 * Run turns the recorded failures into the final code and text. The stop flag and the progress
 * counter belong to the caller, and progress is bytes plus a fixed weight per file. Failure counts
 * are not reset here, so a runner serves one Run.
 */
#include "foundation/treecopier/CopyRunner.h"
#include "foundation/log/LogText.h"

#include "foundation/treecopier/ErrorText.h"
#include "foundation/treecopier/FtpSession.h"
#include "foundation/treecopier/FtpTree.h"
#include "foundation/treecopier/GFileOperationClass.h"
#include "foundation/treecopier/HostTarget.h"
#include "foundation/treecopier/HostTree.h"
#include "foundation/treecopier/LocalFolders.h"
#include "foundation/treecopier/Log.h"
#include "foundation/treecopier/TempNames.h"
#include "foundation/treecopier/TestSeam.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/FileTypes.h"
#include "win/fs/Files.h"
#include "win/machine/PathMap.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qvfile {

namespace {

// Large enough that the kernel copies at full speed, small enough that progress and a stop
// request are seen several times a second.
constexpr size_t kChunk = 8u << 20;

// A downloaded file has the normal attributes.
constexpr unsigned kDownloadMode = 0644;

// Plan entries separate elements with a backslash, FTP paths with a slash: "a\b.txt" becomes
// "a/b.txt".
std::wstring Slashed(const std::wstring& p_str) {
    std::wstring l_str = p_str;
    for (auto& l_ch : l_str)
        if (l_ch == L'\\') l_ch = L'/';
    return l_str;
}

} // namespace

// An all-zero time stands for "not known". UTIME_NOW in the nanoseconds is the marker by which
// utimensat and futimens set the current time.
struct timespec CopyRunner::TimeOrNow(const struct timespec& p_ts) {
    if (p_ts.tv_sec != 0 || p_ts.tv_nsec != 0) return p_ts;
    struct timespec l_now = {0, UTIME_NOW};
    return l_now;
}

CopyRunner::CopyRunner(const CopyPlan& p_plan, unsigned p_nOptions,
                       const std::atomic<bool>& p_bStop, std::atomic<unsigned long long>& p_nDone,
                       FtpSession& p_ftp)
    : m_plan(p_plan), m_nOptions(p_nOptions), m_bStop(p_bStop), m_nDone(p_nDone), m_ftp(p_ftp) {}

std::wstring CopyRunner::SourceName(const CopyEntry& p_entry) const {
    if (m_plan.kind == CopyPlan::Kind::Ftp)
        return m_plan.ftp.Child(Slashed(p_entry.strRelative)).Display();
    // A drive root such as "C:\" already ends in a backslash and gets no second one.
    std::wstring l_str = m_plan.strWinRoot;
    if (!l_str.empty() && l_str.back() != L'\\') l_str += L'\\';
    return l_str + p_entry.strRelative;
}

// Returns true when the loop may go on to the next entry. A detail text, when given, replaces the
// text of the code in the message, but the code is still what gets recorded.
bool CopyRunner::FileFailed(const std::wstring& p_strSource, unsigned long p_dwCode,
                            const std::wstring& p_strDetail) {
    std::wstring l_str = L"Unable to copy " + p_strSource + L": " +
                         (p_strDetail.empty() ? ErrorText(p_dwCode) : p_strDetail);
    QVFILE_LOG_ERROR(l_str);
    // Only the first failure keeps its code and text; later ones are logged and counted.
    if (m_nFailed++ == 0) {
        m_dwFirstError = p_dwCode;
        m_strFirstError = l_str;
    }
    // Without the server every further file would fail the same way, each after its own wait.
    if (IsServerLost(p_dwCode)) return false;
    return (m_nOptions & GFileOperationClass::ContinueOnError) != 0;
}

unsigned long CopyRunner::Run(const std::wstring& p_strTarget, std::wstring& p_strError) {
    QVFILE_LOG_VALUE(5, L"p_strTarget", p_strTarget);
    if (m_plan.kind == CopyPlan::Kind::None) {
        p_strError = L"Nothing to copy: the object is bound to no file or folder.";
        return win::ERROR_INVALID_FUNCTION;
    }
    FtpAddress l_ftpTarget;
    // A target that does not parse as an FTP address is taken as a Windows path.
    const bool l_bFtpTarget = FtpAddress::Parse(p_strTarget, l_ftpTarget);
    unsigned long l_dw = win::ERROR_SUCCESS;
    if (l_bFtpTarget) {
        if (m_plan.kind == CopyPlan::Kind::Ftp) {
            p_strError = L"Unable to copy " + m_plan.ftp.Display() + L" to " +
                         l_ftpTarget.Display() +
                         L": copies between two FTP servers are not supported.";
            return win::ERROR_NOT_SUPPORTED;
        }
        l_dw = ToFtp(l_ftpTarget, p_strError);
    } else {
        std::string l_strHost;
        l_dw = PrepareLocalTarget(p_strTarget, l_strHost, p_strError);
        if (l_dw == win::ERROR_SUCCESS) l_dw = ToLocal(l_strHost, p_strError);
    }
    // A code here comes from the preparation, before any entry was tried, and its text is already
    // in p_strError.
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    // Tested before the failures, so a stopped copy reports the abort even if files had failed
    // earlier, and also when the stop came after the last entry.
    if (Stopped()) {
        p_strError = L"The copy of " + dbg::MaskCredentials(m_plan.strGiven) + L" was stopped: " +
                     ErrorText(win::ERROR_OPERATION_ABORTED);
        return win::ERROR_OPERATION_ABORTED;
    }
    if (m_nFailed == 0) return win::ERROR_SUCCESS;
    // With three failures the text starts "3 files could not be copied." and the returned code is
    // that of the first. Folders that could not be made are counted too.
    p_strError = m_nFailed == 1 ? m_strFirstError
                                : std::to_wstring(m_nFailed) + L" files could not be copied. " +
                                      L"The first: " + m_strFirstError;
    return m_dwFirstError;
}

unsigned long CopyRunner::PrepareLocalTarget(const std::wstring& p_strTarget,
                                             std::string& p_strHost, std::wstring& p_strError) {
    win::path::Mapped l_m;
    // From here on each check runs only while the code is still success, so the first failure is
    // the one reported.
    unsigned long l_dw = win::path::Map(p_strTarget, l_m);
    if (l_dw == win::ERROR_SUCCESS && !l_m.bExists) {
        // A target that was just created is mapped a second time, because the first mapping
        // describes a missing path and the host name and volume are needed below.
        if (!(m_nOptions & GFileOperationClass::CreateTarget))
            l_dw = win::ERROR_PATH_NOT_FOUND;
        else if ((l_dw = LocalFolders::CreateWithParents(p_strTarget)) == win::ERROR_SUCCESS)
            l_dw = win::path::Map(p_strTarget, l_m);
        // Remembered for HostTarget::Open, which is told whether this run made the folder.
        m_bTargetMade = l_dw == win::ERROR_SUCCESS;
    }
    if (l_dw == win::ERROR_SUCCESS && !l_m.bIsDirectory) l_dw = win::ERROR_DIRECTORY;
    if (l_dw == win::ERROR_SUCCESS && l_m.bReadOnlyVolume) l_dw = win::ERROR_ACCESS_DENIED;
    if (l_dw != win::ERROR_SUCCESS) {
        p_strError = L"Unable to copy into " + p_strTarget + L": " + ErrorText(l_dw);
        return l_dw;
    }
    p_strHost = l_m.strHost;
    // Taken from the mapped target once it is known to exist; ToLocal passes it to HostTarget,
    // which is asked for room as the files are written.
    m_room = win::fs::DriveRoom::Of(l_m.full);
    return win::ERROR_SUCCESS;
}

// Checks the source folder again at the start of the copy, since it may have gone or changed since
// the plan was made.
unsigned long CopyRunner::LocalSourceRoot(std::string& p_strHost, std::wstring& p_strError) {
    win::path::Mapped l_m;
    unsigned long l_dw = win::path::Map(m_plan.strWinRoot, l_m);
    if (l_dw == win::ERROR_SUCCESS && !l_m.bExists) l_dw = win::ERROR_PATH_NOT_FOUND;
    if (l_dw == win::ERROR_SUCCESS && !l_m.bIsDirectory) l_dw = win::ERROR_DIRECTORY;
    if (l_dw != win::ERROR_SUCCESS) {
        p_strError = L"Unable to read " + m_plan.strGiven + L": " + ErrorText(l_dw);
        return l_dw;
    }
    p_strHost = l_m.strHost;
    return win::ERROR_SUCCESS;
}

unsigned long CopyRunner::ToLocal(const std::string& p_strTargetHost, std::wstring& p_strError) {
    HostTarget l_target(m_nOptions, m_room);
    unsigned long l_dw = l_target.Open(p_strTargetHost, m_bTargetMade);
    if (l_dw != win::ERROR_SUCCESS) {
        p_strError = L"Unable to open the target folder: " + ErrorText(l_dw);
        return l_dw;
    }
    int l_fdRoot = -1;
    if (m_plan.kind == CopyPlan::Kind::Local) {
        std::string l_strSource;
        if ((l_dw = LocalSourceRoot(l_strSource, p_strError)) != win::ERROR_SUCCESS) return l_dw;
        // Source files are opened relative to this descriptor, so the folder stays the same one
        // even if its path is renamed during the copy.
        l_fdRoot = ::open(l_strSource.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (l_fdRoot < 0) {
            l_dw = win::Win32FromErrno(errno);
            p_strError = L"Unable to read " + m_plan.strGiven + L": " + ErrorText(l_dw);
            return l_dw;
        }
    }
    // A true result means there is nothing left for the loop: the entries are not visited and
    // FinishFolders is not called.
    if (m_plan.kind == CopyPlan::Kind::Local && CopyFoldersAtOnce(l_fdRoot, p_strTargetHost)) {
        ::close(l_fdRoot);
        return win::ERROR_SUCCESS;
    }
    for (const auto& l_entry : m_plan.entries) {
        // Leaves with success like the normal end; Run tests the stop flag afterwards and reports
        // the abort.
        if (Stopped()) break;
        if (l_entry.bRefused) {
            // A server name with a path in it could put the file outside the target.
            if (!FileFailed(SourceName(l_entry), win::ERROR_INVALID_NAME,
                            L"the server lists a name that is no plain file name."))
                break;
            continue;
        }
        if (l_entry.bDirectory) {
            // Entries from an FTP server carry mode 0, and their folders get 0755 instead. Their
            // times may be unknown too, in which case the current time is used.
            l_dw =
                l_target.MakeFolder(l_entry.strHostRelative, l_entry.nMode ? l_entry.nMode : 0755,
                                    TimeOrNow(l_entry.atime), TimeOrNow(l_entry.mtime));
        } else {
            l_dw = m_plan.kind == CopyPlan::Kind::Local ? CopyHostFile(l_fdRoot, l_entry, l_target)
                                                        : CopyFtpFile(l_entry, l_target);
            // Added for failed and skipped files as well, so progress moves even for empty files.
            // A refused entry has left through the continue above and adds nothing.
            m_nDone += kFileWeight;
        }
        // An error that arrives while stopping is usually the abort itself and is not recorded as
        // a failed file.
        if (l_dw != win::ERROR_SUCCESS && !Stopped() &&
            !FileFailed(SourceName(l_entry), l_dw,
                        m_plan.kind == CopyPlan::Kind::Ftp ? m_ftp.LastMessage() : L""))
            break;
    }
    // Done after the loop, also after an early break. Creating a file changes the modification
    // time of its folder, so folder times set earlier would not last.
    l_target.FinishFolders();
    if (l_fdRoot >= 0) ::close(l_fdRoot);
    // Failed entries do not show in this result; Run finds them in m_nFailed.
    return win::ERROR_SUCCESS;
}

unsigned long CopyRunner::CopyHostFile(int p_fdRoot, const CopyEntry& p_entry,
                                       HostTarget& p_target) {
    // For a link the file it names is opened, while the copy keeps the link's own name: the target
    // gets a regular file.
    int l_fdIn = HostTree::OpenBeneath(
        p_fdRoot, p_entry.strLinkTarget.empty() ? p_entry.strHostRelative : p_entry.strLinkTarget);
    // ELOOP is what an open gives for a symbolic link it must not follow, and it is reported as
    // denied access.
    if (l_fdIn < 0) return errno == ELOOP ? win::ERROR_ACCESS_DENIED : win::Win32FromErrno(errno);
    struct stat l_st;
    // The type is checked on the open descriptor, because the name may lead to something else than
    // when the plan was made. Size, mode and times of the copy come from this same result.
    if (::fstat(l_fdIn, &l_st) != 0 || !S_ISREG(l_st.st_mode)) {
        ::close(l_fdIn);
        return win::ERROR_ACCESS_DENIED;
    }
    // The copy reads the file as any other opener would.
    if (win::fs::IsLockedAgainst(l_st, win::FILE_SHARE_READ)) {
        ::close(l_fdIn);
        return win::ERROR_SHARING_VIOLATION;
    }
    int l_fdOut = -1;
    bool l_bSkip = false;
    unsigned long l_dw =
        p_target.CreateFile(p_entry.strHostRelative, l_st.st_mtim,
                            static_cast<unsigned>(l_st.st_mode & 07777), &l_st, l_fdOut, l_bSkip);
    // A skip comes back as success with l_bSkip set, so both cases end here before any data is
    // read.
    if (l_dw != win::ERROR_SUCCESS || l_bSkip) {
        ::close(l_fdIn);
        // The full planned size counts as done, since the expected total was summed from the plan;
        // otherwise progress would stay short.
        if (l_bSkip) m_nDone += p_entry.nSize;
        return l_dw;
    }
    std::vector<char> l_buffer;
    unsigned long long l_nLeft = static_cast<unsigned long long>(l_st.st_size);
    // The file as long as it was when opened: a small file takes one call, an empty one none.
    while (l_nLeft > 0) {
        // Looked at once per turn, so a stop takes effect after at most one chunk of 8 MiB.
        if (Stopped()) {
            l_dw = win::ERROR_OPERATION_ABORTED;
            break;
        }
        size_t l_nWant = kChunk;
        if (p_target.RoomIsLimited()) {
            // A drive that fills takes what fits and fails the rest, in the middle of the file.
            const unsigned long long l_nFits =
                p_target.Room(std::min<unsigned long long>(kChunk, l_nLeft));
            // If 3 MiB are left and there is room for 1 MiB, this turn copies 1 MiB; an answer of
            // 0 on the next turn ends the file with ERROR_DISK_FULL.
            if (l_nFits == 0) {
                l_dw = win::ERROR_DISK_FULL;
                break;
            }
            l_nWant = static_cast<size_t>(l_nFits);
        } else if (l_nLeft < l_nWant) {
            l_nWant = static_cast<size_t>(l_nLeft);
        }
        // Null offsets make the call use and advance both file positions, so the read and write
        // fallback carries on at the right place. It may copy less than asked; the loop then asks
        // for the rest.
        ssize_t l_n = ::copy_file_range(l_fdIn, nullptr, l_fdOut, nullptr, l_nWant, 0);
        if (l_n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            // File systems that cannot copy in the kernel: through a buffer.
            if (l_buffer.empty()) l_buffer.resize(1u << 20);
            // Reads at most 1 MiB per turn and never more than l_nWant, so the room limit holds on
            // this path too.
            l_n = ::read(l_fdIn, l_buffer.data(), std::min(l_buffer.size(), l_nWant));
            for (ssize_t l_nOff = 0; l_n > 0 && l_nOff < l_n;) {
                ssize_t l_nW =
                    ::write(l_fdOut, l_buffer.data() + l_nOff, static_cast<size_t>(l_n - l_nOff));
                // An interrupted write is repeated from the same offset. The bytes are already
                // read, so starting the outer loop anew would lose them.
                if (l_nW < 0 && errno == EINTR) continue;
                if (l_nW < 0) {
                    // Passes the failure to the check below, which still finds the write's error
                    // in errno.
                    l_n = -1;
                    break;
                }
                l_nOff += l_nW;
            }
        }
        if (l_n < 0) {
            // Nothing was moved by an interrupted call, so the turn is simply repeated, with a new
            // look at the stop flag.
            if (errno == EINTR) continue;
            l_dw = win::Win32FromErrno(errno);
            break;
        }
        // The source became shorter after it was opened; the copy ends here with what there was,
        // without an error.
        if (l_n == 0) break;
        const auto l_nCopied = static_cast<unsigned long long>(l_n);
        // The minimum keeps the unsigned counter from wrapping below zero, which would keep the
        // loop running.
        l_nLeft -= std::min(l_nLeft, l_nCopied);
        m_nDone += l_nCopied;
        seam::Reach(seam::Point::Bytes, l_nCopied);
    }
    ::close(l_fdIn);
    // Called after success and failure alike, with the second argument telling which. The output
    // descriptor is handed over here; this method does not close it.
    unsigned long l_dwFinish = p_target.FinishFile(l_fdOut, l_dw == win::ERROR_SUCCESS,
                                                   static_cast<unsigned>(l_st.st_mode & 07777),
                                                   l_st.st_atim, l_st.st_mtim);
    if (l_dw == win::ERROR_SUCCESS && l_dwFinish == win::ERROR_SUCCESS)
        seam::Reach(seam::Point::File);
    // An error from copying outranks one from finishing, as it is the earlier cause.
    return l_dw != win::ERROR_SUCCESS ? l_dw : l_dwFinish;
}

unsigned long CopyRunner::CopyFtpFile(const CopyEntry& p_entry, HostTarget& p_target) {
    int l_fdOut = -1;
    bool l_bSkip = false;
    // There is no source file on the host, so no stat result is passed, and the mode is the fixed
    // one for downloads.
    unsigned long l_dw = p_target.CreateFile(p_entry.strHostRelative, TimeOrNow(p_entry.mtime),
                                             kDownloadMode, nullptr, l_fdOut, l_bSkip);
    if (l_dw != win::ERROR_SUCCESS || l_bSkip) {
        if (l_bSkip) m_nDone += p_entry.nSize;
        return l_dw;
    }
    // Download reports running totals while m_nDone needs increments: reports of 100 and 250 add
    // 100 and then 150. A total that has not grown adds nothing.
    unsigned long long l_nSeen = 0;
    struct timespec l_mtime = p_entry.mtime;
    // The name of a single file is one element and is passed unchanged, so a backslash in it is
    // not taken for a separator.
    l_dw = m_ftp.Download(
        m_plan.bSingleFile ? m_plan.ftp.Child(p_entry.strRelative)
                           : m_plan.ftp.Child(Slashed(p_entry.strRelative)),
        [&p_target, l_fdOut](const char* p_pData, size_t p_nSize) -> unsigned long {
            // Writes the part of the block that still fits and then reports the full disk: with
            // 16384 bytes received and room for 4096, 4096 are written and ERROR_DISK_FULL is
            // returned.
            const auto l_nFits = static_cast<size_t>(p_target.Room(p_nSize));
            for (size_t l_nOff = 0; l_nOff < l_nFits;) {
                ssize_t l_nW = ::write(l_fdOut, p_pData + l_nOff, l_nFits - l_nOff);
                if (l_nW < 0 && errno == EINTR) continue;
                if (l_nW < 0) return win::Win32FromErrno(errno);
                l_nOff += static_cast<size_t>(l_nW);
            }
            return l_nFits < p_nSize ? win::ERROR_DISK_FULL : win::ERROR_SUCCESS;
        },
        [this, &l_nSeen](unsigned long long p_n) {
            if (p_n > l_nSeen) {
                m_nDone += p_n - l_nSeen;
                seam::Reach(seam::Point::Bytes, p_n - l_nSeen);
            }
            l_nSeen = p_n;
            // False asks the transfer to end, which is how a stop request reaches a running
            // download.
            return !Stopped();
        },
        &l_mtime);
    // The server's time when it told one.
    unsigned long l_dwFinish = p_target.FinishFile(
        l_fdOut, l_dw == win::ERROR_SUCCESS, kDownloadMode, TimeOrNow(l_mtime), TimeOrNow(l_mtime));
    if (l_dw == win::ERROR_SUCCESS && l_dwFinish == win::ERROR_SUCCESS)
        seam::Reach(seam::Point::File);
    return l_dw != win::ERROR_SUCCESS ? l_dw : l_dwFinish;
}

// Lists each target folder once per run and keeps the result, so many files in one folder cost one
// listing. A failed listing is not kept, and the next file asks again. The returned pointer leads
// into the cache, so the caller must not free it.
unsigned long CopyRunner::TargetFolder(const FtpAddress& p_folder,
                                       const std::vector<FtpSession::Item>*& p_pItems) {
    auto l_it = m_ftpFolders.find(p_folder.strPath);
    if (l_it == m_ftpFolders.end()) {
        std::vector<FtpSession::Item> l_items;
        unsigned long l_dw = m_ftp.List(p_folder, l_items);
        if (l_dw != win::ERROR_SUCCESS) return l_dw;
        std::vector<FtpSession::Item> l_kept;
        for (auto& l_item : l_items) {
            const std::string l_strName = win::text::WideToUtf8(l_item.strName);
            const FtpAddress l_child = p_folder.Child(l_item.strName);
            // Clears away leftover temporary files. The deletion stands last so that it is tried
            // only on a file with a temporary name that is not in use; if it fails, the item stays
            // in the list like any other.
            if (!l_item.bDirectory && IsTemporaryFileName(l_strName) &&
                !IsLiveTemporary(win::text::WideToUtf8(l_child.Display())) &&
                m_ftp.DeleteFile(l_child) == win::ERROR_SUCCESS)
                continue;
            l_kept.push_back(std::move(l_item));
        }
        // The path alone is enough as the key, because a run has a single target server.
        l_it = m_ftpFolders.emplace(p_folder.strPath, std::move(l_kept)).first;
    }
    p_pItems = &l_it->second;
    return win::ERROR_SUCCESS;
}

unsigned long CopyRunner::UploadFile(int p_fdRoot, const CopyEntry& p_entry,
                                     const FtpAddress& p_to) {
    const std::vector<FtpSession::Item>* l_pItems = nullptr;
    unsigned long l_dw = TargetFolder(p_to.Parent(), l_pItems);
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    const std::wstring l_strName = p_to.LastElement();
    const FtpSession::Item* l_pExisting = nullptr;
    // Names are compared exactly, including upper and lower case.
    for (const auto& l_item : *l_pItems)
        if (l_item.strName == l_strName) l_pExisting = &l_item;
    if (l_pExisting) {
        // A folder of the same name cannot be replaced by a file, whatever the options say.
        if (l_pExisting->bDirectory) return win::ERROR_ACCESS_DENIED;
        // The options rank in this order: NoOverwrite, UpdateOnly, Overwrite. With none of them an
        // existing file is an error, not a skip.
        if (m_nOptions & GFileOperationClass::NoOverwrite) {
            m_nDone += p_entry.nSize;
            return win::ERROR_SUCCESS;
        }
        if (m_nOptions & GFileOperationClass::UpdateOnly) {
            // Only whole seconds are compared: a source at 100.9 against a server file at 100.0
            // counts as equally old and is skipped.
            if (l_pExisting->mtime.tv_sec >= p_entry.mtime.tv_sec) {
                m_nDone += p_entry.nSize;
                return win::ERROR_SUCCESS;
            }
        } else if (!(m_nOptions & GFileOperationClass::Overwrite)) {
            return win::ERROR_FILE_EXISTS;
        }
    }
    // Opened only after the decision to upload, so a skipped file is not touched and cannot fail
    // for being unreadable.
    int l_fdIn = HostTree::OpenBeneath(
        p_fdRoot, p_entry.strLinkTarget.empty() ? p_entry.strHostRelative : p_entry.strLinkTarget);
    if (l_fdIn < 0) return win::Win32FromErrno(errno);
    struct stat l_st;
    if (::fstat(l_fdIn, &l_st) == 0 && win::fs::IsLockedAgainst(l_st, win::FILE_SHARE_READ)) {
        ::close(l_fdIn);
        return win::ERROR_SHARING_VIOLATION;
    }
    unsigned long long l_nSeen = 0;
    // The descriptor stays this method's own and is closed after the transfer, whatever its
    // result. The callback turns running totals into increments and passes on a stop, as for
    // downloads.
    l_dw = m_ftp.Upload(l_fdIn, p_to, p_entry.mtime, [this, &l_nSeen](unsigned long long p_n) {
        if (p_n > l_nSeen) {
            m_nDone += p_n - l_nSeen;
            seam::Reach(seam::Point::Bytes, p_n - l_nSeen);
        }
        l_nSeen = p_n;
        return !Stopped();
    });
    ::close(l_fdIn);
    if (l_dw == win::ERROR_SUCCESS) seam::Reach(seam::Point::File);
    return l_dw;
}

unsigned long CopyRunner::ToFtp(const FtpAddress& p_target, std::wstring& p_strError) {
    std::string l_strSource;
    // The source is checked before the server is contacted, so a missing source does not leave a
    // newly made folder there.
    unsigned long l_dw = LocalSourceRoot(l_strSource, p_strError);
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    // The target folder, made when the options say so.
    FtpSession::Item l_item;
    l_dw = m_ftp.Stat(p_target, l_item);
    if (l_dw == win::ERROR_PATH_NOT_FOUND || l_dw == win::ERROR_FILE_NOT_FOUND) {
        // A server may list a missing folder as empty: the folder is missing either way.
        if (!(m_nOptions & GFileOperationClass::CreateTarget)) {
            p_strError = L"Unable to copy into " + p_target.Display() + L": " +
                         ErrorText(win::ERROR_PATH_NOT_FOUND);
            return win::ERROR_PATH_NOT_FOUND;
        }
        // The code from the lookup is replaced by that of the creation, so a missing folder is no
        // error once it has been made.
        l_dw = FtpTree::MakeWithParents(m_ftp, p_target);
    } else if (l_dw == win::ERROR_SUCCESS && !l_item.bDirectory) {
        l_dw = win::ERROR_DIRECTORY;
    }
    if (l_dw != win::ERROR_SUCCESS) {
        // The server's own words are preferred to the general text for the code when there are
        // any.
        p_strError = L"Unable to copy into " + p_target.Display() + L": " +
                     (m_ftp.LastMessage().empty() ? ErrorText(l_dw) : m_ftp.LastMessage());
        return l_dw;
    }
    int l_fdRoot = ::open(l_strSource.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l_fdRoot < 0) {
        l_dw = win::Win32FromErrno(errno);
        p_strError = L"Unable to read " + m_plan.strGiven + L": " + ErrorText(l_dw);
        return l_dw;
    }
    // Relies on the plan listing folders before their contents: each folder is made before the
    // first file goes into it.
    for (const auto& l_entry : m_plan.entries) {
        if (Stopped()) break;
        FtpAddress l_to = p_target.Child(Slashed(l_entry.strRelative));
        if (l_entry.bDirectory) {
            l_dw = m_ftp.MakeFolder(l_to);
        } else {
            l_dw = UploadFile(l_fdRoot, l_entry, l_to);
            // Counted whether the upload succeeded, failed or was skipped, as in ToLocal.
            m_nDone += kFileWeight;
        }
        if (l_dw != win::ERROR_SUCCESS && !Stopped() &&
            !FileFailed(SourceName(l_entry), l_dw, m_ftp.LastMessage()))
            break;
    }
    ::close(l_fdRoot);
    // As in ToLocal, failed entries and a stop are left for Run to report.
    return win::ERROR_SUCCESS;
}

} // namespace qvfile
