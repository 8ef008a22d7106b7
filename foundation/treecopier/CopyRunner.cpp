#include "foundation/treecopier/CopyRunner.h"
#include "foundation/log/LogText.h"

#include "foundation/treecopier/ErrorText.h"
#include "foundation/treecopier/FtpSession.h"
#include "foundation/treecopier/GFileOperationClass.h"
#include "foundation/treecopier/HostTarget.h"
#include "foundation/treecopier/HostTree.h"
#include "foundation/treecopier/LocalFolders.h"
#include "foundation/treecopier/Log.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/PathMap.h"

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

std::wstring Slashed(const std::wstring& p_str) {
    std::wstring l_str = p_str;
    for (auto& l_ch : l_str)
        if (l_ch == L'\\') l_ch = L'/';
    return l_str;
}

struct timespec TimeOrNow(const struct timespec& p_ts) {
    if (p_ts.tv_sec != 0 || p_ts.tv_nsec != 0) return p_ts;
    struct timespec l_now = {0, UTIME_NOW};
    return l_now;
}

} // namespace

CopyRunner::CopyRunner(const CopyPlan& p_plan, unsigned p_nOptions,
                       const std::atomic<bool>& p_bStop, std::atomic<unsigned long long>& p_nDone,
                       FtpSession& p_ftp)
    : m_plan(p_plan), m_nOptions(p_nOptions), m_bStop(p_bStop), m_nDone(p_nDone), m_ftp(p_ftp) {}

std::wstring CopyRunner::SourceName(const CopyEntry& p_entry) const {
    if (m_plan.kind == CopyPlan::Kind::Ftp)
        return m_plan.ftp.Child(Slashed(p_entry.strRelative)).Display();
    std::wstring l_str = m_plan.strWinRoot;
    if (!l_str.empty() && l_str.back() != L'\\') l_str += L'\\';
    return l_str + p_entry.strRelative;
}

bool CopyRunner::FileFailed(const std::wstring& p_strSource, unsigned long p_dwCode,
                            const std::wstring& p_strDetail) {
    std::wstring l_str = L"Unable to copy " + p_strSource + L": " +
                         (p_strDetail.empty() ? ErrorText(p_dwCode) : p_strDetail);
    QVFILE_LOG_ERROR(l_str);
    if (m_nFailed++ == 0) {
        m_dwFirstError = p_dwCode;
        m_strFirstError = l_str;
    }
    // Without the server every further file would fail the same way, each after its own wait.
    switch (p_dwCode) {
    case win::ERROR_INTERNET_CANNOT_CONNECT:
    case win::ERROR_INTERNET_CONNECTION_RESET:
    case win::ERROR_INTERNET_CONNECTION_ABORTED:
    case win::ERROR_INTERNET_TIMEOUT:
    case win::ERROR_INTERNET_LOGIN_FAILURE:
    case win::WSAEHOSTUNREACH:
        return false;
    default:
        return (m_nOptions & GFileOperationClass::ContinueOnError) != 0;
    }
}

unsigned long CopyRunner::Run(const std::wstring& p_strTarget, std::wstring& p_strError) {
    QVFILE_LOG_VALUE(5, L"p_strTarget", p_strTarget);
    if (m_plan.kind == CopyPlan::Kind::None) {
        p_strError = L"Nothing to copy: the object is bound to no file or folder.";
        return win::ERROR_INVALID_FUNCTION;
    }
    FtpAddress l_ftpTarget;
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
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    if (Stopped()) {
        p_strError = L"The copy of " + dbg::MaskCredentials(m_plan.strGiven) + L" was stopped.";
        return win::ERROR_OPERATION_ABORTED;
    }
    if (m_nFailed == 0) return win::ERROR_SUCCESS;
    p_strError = m_nFailed == 1 ? m_strFirstError
                                : std::to_wstring(m_nFailed) + L" files could not be copied. " +
                                      L"The first: " + m_strFirstError;
    return m_dwFirstError;
}

unsigned long CopyRunner::PrepareLocalTarget(const std::wstring& p_strTarget,
                                             std::string& p_strHost, std::wstring& p_strError) {
    win::path::Mapped l_m;
    unsigned long l_dw = win::path::Map(p_strTarget, l_m);
    if (l_dw == win::ERROR_SUCCESS && !l_m.bExists) {
        if (!(m_nOptions & GFileOperationClass::CreateTarget))
            l_dw = win::ERROR_PATH_NOT_FOUND;
        else if ((l_dw = LocalFolders::CreateWithParents(p_strTarget)) == win::ERROR_SUCCESS)
            l_dw = win::path::Map(p_strTarget, l_m);
    }
    if (l_dw == win::ERROR_SUCCESS && !l_m.bIsDirectory) l_dw = win::ERROR_DIRECTORY;
    if (l_dw == win::ERROR_SUCCESS && l_m.bReadOnlyVolume) l_dw = win::ERROR_ACCESS_DENIED;
    if (l_dw != win::ERROR_SUCCESS) {
        p_strError = L"Unable to copy into " + p_strTarget + L": " + ErrorText(l_dw);
        return l_dw;
    }
    p_strHost = l_m.strHost;
    return win::ERROR_SUCCESS;
}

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
    HostTarget l_target(m_nOptions);
    unsigned long l_dw = l_target.Open(p_strTargetHost);
    if (l_dw != win::ERROR_SUCCESS) {
        p_strError = L"Unable to open the target folder: " + ErrorText(l_dw);
        return l_dw;
    }
    int l_fdRoot = -1;
    if (m_plan.kind == CopyPlan::Kind::Local) {
        std::string l_strSource;
        if ((l_dw = LocalSourceRoot(l_strSource, p_strError)) != win::ERROR_SUCCESS) return l_dw;
        l_fdRoot = ::open(l_strSource.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (l_fdRoot < 0) {
            l_dw = win::Win32FromErrno(errno);
            p_strError = L"Unable to read " + m_plan.strGiven + L": " + ErrorText(l_dw);
            return l_dw;
        }
    }
    for (const auto& l_entry : m_plan.entries) {
        if (Stopped()) break;
        if (l_entry.bRefused) {
            // A server name with a path in it could put the file outside the target.
            if (!FileFailed(SourceName(l_entry), win::ERROR_INVALID_NAME,
                            L"the server lists a name that is no plain file name."))
                break;
            continue;
        }
        if (l_entry.bDirectory) {
            l_dw =
                l_target.MakeFolder(l_entry.strHostRelative, l_entry.nMode ? l_entry.nMode : 0755,
                                    TimeOrNow(l_entry.atime), TimeOrNow(l_entry.mtime));
        } else {
            l_dw = m_plan.kind == CopyPlan::Kind::Local ? CopyHostFile(l_fdRoot, l_entry, l_target)
                                                        : CopyFtpFile(l_entry, l_target);
            m_nDone += kFileWeight;
        }
        if (l_dw != win::ERROR_SUCCESS && !Stopped() &&
            !FileFailed(SourceName(l_entry), l_dw,
                        m_plan.kind == CopyPlan::Kind::Ftp ? m_ftp.LastMessage() : L""))
            break;
    }
    l_target.FinishFolders();
    if (l_fdRoot >= 0) ::close(l_fdRoot);
    return win::ERROR_SUCCESS;
}

unsigned long CopyRunner::CopyHostFile(int p_fdRoot, const CopyEntry& p_entry,
                                       HostTarget& p_target) {
    int l_fdIn = HostTree::OpenBeneath(
        p_fdRoot, p_entry.strLinkTarget.empty() ? p_entry.strHostRelative : p_entry.strLinkTarget);
    if (l_fdIn < 0) return errno == ELOOP ? win::ERROR_ACCESS_DENIED : win::Win32FromErrno(errno);
    struct stat l_st;
    if (::fstat(l_fdIn, &l_st) != 0 || !S_ISREG(l_st.st_mode)) {
        ::close(l_fdIn);
        return win::ERROR_ACCESS_DENIED;
    }
    int l_fdOut = -1;
    bool l_bSkip = false;
    unsigned long l_dw =
        p_target.CreateFile(p_entry.strHostRelative, l_st.st_mtim, &l_st, l_fdOut, l_bSkip);
    if (l_dw != win::ERROR_SUCCESS || l_bSkip) {
        ::close(l_fdIn);
        if (l_bSkip) m_nDone += p_entry.nSize;
        return l_dw;
    }
    std::vector<char> l_buffer;
    for (;;) {
        if (Stopped()) {
            l_dw = win::ERROR_OPERATION_ABORTED;
            break;
        }
        ssize_t l_n = ::copy_file_range(l_fdIn, nullptr, l_fdOut, nullptr, kChunk, 0);
        if (l_n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            // File systems that cannot copy in the kernel: through a buffer.
            if (l_buffer.empty()) l_buffer.resize(1u << 20);
            l_n = ::read(l_fdIn, l_buffer.data(), l_buffer.size());
            for (ssize_t l_nOff = 0; l_n > 0 && l_nOff < l_n;) {
                ssize_t l_nW =
                    ::write(l_fdOut, l_buffer.data() + l_nOff, static_cast<size_t>(l_n - l_nOff));
                if (l_nW < 0 && errno == EINTR) continue;
                if (l_nW < 0) {
                    l_n = -1;
                    break;
                }
                l_nOff += l_nW;
            }
        }
        if (l_n < 0) {
            if (errno == EINTR) continue;
            l_dw = win::Win32FromErrno(errno);
            break;
        }
        if (l_n == 0) break;
        m_nDone += static_cast<unsigned long long>(l_n);
    }
    ::close(l_fdIn);
    unsigned long l_dwFinish = p_target.FinishFile(l_fdOut, l_dw == win::ERROR_SUCCESS,
                                                   static_cast<unsigned>(l_st.st_mode & 07777),
                                                   l_st.st_atim, l_st.st_mtim);
    return l_dw != win::ERROR_SUCCESS ? l_dw : l_dwFinish;
}

unsigned long CopyRunner::CopyFtpFile(const CopyEntry& p_entry, HostTarget& p_target) {
    int l_fdOut = -1;
    bool l_bSkip = false;
    unsigned long l_dw = p_target.CreateFile(p_entry.strHostRelative, TimeOrNow(p_entry.mtime),
                                             nullptr, l_fdOut, l_bSkip);
    if (l_dw != win::ERROR_SUCCESS || l_bSkip) {
        if (l_bSkip) m_nDone += p_entry.nSize;
        return l_dw;
    }
    unsigned long long l_nSeen = 0;
    l_dw = m_ftp.Download(m_plan.bSingleFile ? m_plan.ftp.Child(p_entry.strRelative)
                                             : m_plan.ftp.Child(Slashed(p_entry.strRelative)),
                          l_fdOut, [this, &l_nSeen](unsigned long long p_n) {
                              if (p_n > l_nSeen) m_nDone += p_n - l_nSeen;
                              l_nSeen = p_n;
                              return !Stopped();
                          });
    // A downloaded file has the normal attributes, and the server's time when it told one.
    unsigned long l_dwFinish =
        p_target.FinishFile(l_fdOut, l_dw == win::ERROR_SUCCESS, 0644, TimeOrNow(p_entry.mtime),
                            TimeOrNow(p_entry.mtime));
    return l_dw != win::ERROR_SUCCESS ? l_dw : l_dwFinish;
}

unsigned long CopyRunner::ToFtp(const FtpAddress& p_target, std::wstring& p_strError) {
    std::string l_strSource;
    unsigned long l_dw = LocalSourceRoot(l_strSource, p_strError);
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    // The target folder, made when the options say so.
    FtpSession::Item l_item;
    l_dw = m_ftp.Stat(p_target, l_item);
    if (l_dw == win::ERROR_PATH_NOT_FOUND || l_dw == win::ERROR_FILE_NOT_FOUND) {
        if (!(m_nOptions & GFileOperationClass::CreateTarget)) {
            p_strError = L"Unable to copy into " + p_target.Display() + L": " + ErrorText(l_dw);
            return l_dw;
        }
        std::vector<FtpAddress> l_missing;
        for (FtpAddress l_a = p_target; !l_a.IsRoot(); l_a = l_a.Parent()) l_missing.push_back(l_a);
        for (auto l_it = l_missing.rbegin(); l_it != l_missing.rend(); ++l_it)
            if ((l_dw = m_ftp.MakeFolder(*l_it)) != win::ERROR_SUCCESS) break;
    } else if (l_dw == win::ERROR_SUCCESS && !l_item.bDirectory) {
        l_dw = win::ERROR_DIRECTORY;
    }
    if (l_dw != win::ERROR_SUCCESS) {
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
    const bool l_bAsk =
        (m_nOptions & (GFileOperationClass::NoOverwrite | GFileOperationClass::UpdateOnly |
                       GFileOperationClass::Overwrite)) != GFileOperationClass::Overwrite;
    for (const auto& l_entry : m_plan.entries) {
        if (Stopped()) break;
        FtpAddress l_to = p_target.Child(Slashed(l_entry.strRelative));
        if (l_entry.bDirectory) {
            l_dw = m_ftp.MakeFolder(l_to);
        } else {
            l_dw = win::ERROR_SUCCESS;
            bool l_bSkip = false;
            if (l_bAsk && m_ftp.Stat(l_to, l_item) == win::ERROR_SUCCESS) {
                if (l_item.bDirectory)
                    l_dw = win::ERROR_ACCESS_DENIED;
                else if (m_nOptions & GFileOperationClass::NoOverwrite)
                    l_bSkip = true;
                else if (m_nOptions & GFileOperationClass::UpdateOnly)
                    l_bSkip = l_item.mtime.tv_sec >= l_entry.mtime.tv_sec;
                else
                    l_dw = win::ERROR_FILE_EXISTS;
            }
            int l_fdIn = -1;
            if (l_dw == win::ERROR_SUCCESS && !l_bSkip) {
                l_fdIn = HostTree::OpenBeneath(l_fdRoot, l_entry.strLinkTarget.empty()
                                                             ? l_entry.strHostRelative
                                                             : l_entry.strLinkTarget);
                if (l_fdIn < 0) l_dw = win::Win32FromErrno(errno);
            }
            if (l_fdIn >= 0) {
                unsigned long long l_nSeen = 0;
                l_dw = m_ftp.Upload(l_fdIn, l_to, l_entry.mtime,
                                    [this, &l_nSeen](unsigned long long p_n) {
                                        if (p_n > l_nSeen) m_nDone += p_n - l_nSeen;
                                        l_nSeen = p_n;
                                        return !Stopped();
                                    });
                ::close(l_fdIn);
            } else if (l_bSkip) {
                m_nDone += l_entry.nSize;
            }
            m_nDone += kFileWeight;
        }
        if (l_dw != win::ERROR_SUCCESS && !Stopped() &&
            !FileFailed(SourceName(l_entry), l_dw, m_ftp.LastMessage()))
            break;
    }
    ::close(l_fdRoot);
    return win::ERROR_SUCCESS;
}

} // namespace qvfile
