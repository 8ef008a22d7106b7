#include "foundation/treecopier/HostTarget.h"

#include "foundation/treecopier/GFileOperationClass.h"
#include "foundation/treecopier/TempNames.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/FileTypes.h"
#include "win/fs/Files.h"
#include "win/machine/PathMap.h"
#include "win/text/Encoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvfile {

namespace {

std::vector<std::string> SplitHost(const std::string& p_str) {
    std::vector<std::string> l_out;
    size_t l_nStart = 0;
    while (l_nStart < p_str.size()) {
        size_t l_nEnd = p_str.find('/', l_nStart);
        if (l_nEnd == std::string::npos) l_nEnd = p_str.size();
        if (l_nEnd > l_nStart) l_out.push_back(p_str.substr(l_nStart, l_nEnd - l_nStart));
        l_nStart = l_nEnd + 1;
    }
    return l_out;
}

std::wstring Key(const std::string& p_strName) {
    return win::text::ToUpper(win::text::Utf8ToWide(p_strName));
}

// A source or server may hold names Windows keeps for its devices ("aux.c", "NUL"), which
// it never makes as files: the element fails as win::CreateFile answers for it, the last one
// with ERROR_FILE_NOT_FOUND, a folder on the way with ERROR_PATH_NOT_FOUND.
unsigned long DeviceNameError(const std::vector<std::string>& p_elements) {
    for (size_t l_i = 0; l_i < p_elements.size(); ++l_i) {
        const std::string& l_str = p_elements[l_i];
        // Every device name starts with C, P, A, N or L: most names need no closer look.
        if (l_str.size() < 3 || !std::strchr("CcPpAaNnLl", l_str[0])) continue;
        if (win::path::IsReservedDeviceName(win::text::Utf8ToWide(l_str)))
            return l_i + 1 == p_elements.size() ? win::ERROR_FILE_NOT_FOUND
                                                : win::ERROR_PATH_NOT_FOUND;
    }
    return win::ERROR_SUCCESS;
}

// The process's umask, as the kernel shows it (asking umask() would change it for a moment
// under the other threads); -1 when it cannot be read.
int ProcessUmask() {
    int l_nMask = -1;
    if (FILE* l_pFile = std::fopen("/proc/self/status", "r")) {
        char l_sz[256];
        while (std::fgets(l_sz, sizeof l_sz, l_pFile)) {
            unsigned l_n = 0;
            if (std::sscanf(l_sz, "Umask: %o", &l_n) == 1) {
                l_nMask = static_cast<int>(l_n & 0777);
                break;
            }
        }
        std::fclose(l_pFile);
    }
    return l_nMask;
}

bool IsNewer(const struct timespec& p_a, const struct timespec& p_b) {
    return p_a.tv_sec > p_b.tv_sec || (p_a.tv_sec == p_b.tv_sec && p_a.tv_nsec > p_b.tv_nsec);
}

} // namespace

HostTarget::HostTarget(unsigned p_nOptions, win::fs::DriveRoom p_room)
    : m_nOptions(p_nOptions), m_room(p_room), m_nUmask(ProcessUmask()) {}

HostTarget::~HostTarget() {
    for (auto& l_level : m_chain)
        if (l_level.fd >= 0) ::close(l_level.fd);
}

unsigned long HostTarget::Open(const std::string& p_strHostRoot, bool p_bMade) {
    int l_fd = ::open(p_strHostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l_fd < 0) return errno == ENOTDIR ? win::ERROR_DIRECTORY : win::Win32FromErrno(errno);
    Level l_root;
    l_root.fd = l_fd;
    l_root.strHost = p_strHostRoot;
    l_root.bMade = l_root.bLoaded = p_bMade;
    m_chain.push_back(std::move(l_root));
    return win::ERROR_SUCCESS;
}

const std::string* HostTarget::Lookup(Level& p_level, const std::string& p_strName) {
    if (!p_level.bLoaded) {
        p_level.bLoaded = true;
        int l_fd = ::dup(p_level.fd);
        DIR* l_pDir = l_fd >= 0 ? ::fdopendir(l_fd) : nullptr;
        if (!l_pDir && l_fd >= 0) ::close(l_fd);
        if (l_pDir) {
            while (dirent* l_pEnt = ::readdir(l_pDir)) {
                std::string l_str = l_pEnt->d_name;
                if (l_str == "." || l_str == "..") continue;
                // A temporary file no copy is writing is what a killed run left.
                if (IsTemporaryFileName(l_str) && !IsLiveTemporary(p_level.strHost + "/" + l_str) &&
                    ::unlinkat(p_level.fd, l_str.c_str(), 0) == 0)
                    continue;
                p_level.names.emplace(Key(l_str), l_str);
            }
            ::closedir(l_pDir);
        }
    }
    auto l_it = p_level.names.find(Key(p_strName));
    return l_it == p_level.names.end() ? nullptr : &l_it->second;
}

std::string HostTarget::StoredPath() const {
    std::string l_str;
    for (size_t l_i = 1; l_i < m_chain.size(); ++l_i) {
        if (l_i > 1) l_str += '/';
        l_str += m_chain[l_i].strStored;
    }
    return l_str;
}

unsigned long HostTarget::Enter(const std::vector<std::string>& p_elements, size_t p_nCount) {
    if (m_chain.empty()) return win::ERROR_INVALID_HANDLE;
    // Keep the folders the new path shares with the current one.
    size_t l_nKeep = 0;
    while (l_nKeep < p_nCount && l_nKeep + 1 < m_chain.size() &&
           m_chain[l_nKeep + 1].strGiven == p_elements[l_nKeep])
        ++l_nKeep;
    while (m_chain.size() > l_nKeep + 1) {
        ::close(m_chain.back().fd);
        m_chain.pop_back();
    }
    for (size_t l_i = l_nKeep; l_i < p_nCount; ++l_i) {
        Level& l_parent = m_chain.back();
        const std::string& l_strName = p_elements[l_i];
        const std::string* l_pStored = Lookup(l_parent, l_strName);
        bool l_bNew = false;
        std::string l_strStored = l_pStored ? *l_pStored : l_strName;
        if (!l_pStored) {
            if (::mkdirat(l_parent.fd, l_strName.c_str(), 0755) == 0)
                l_bNew = true;
            else if (errno != EEXIST)
                return win::Win32FromErrno(errno);
            l_parent.names.emplace(Key(l_strName), l_strName);
        }
        int l_fd = ::openat(l_parent.fd, l_strStored.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (l_fd < 0) {
            // A file, or a link, where the folder belongs.
            return errno == ENOTDIR || errno == ELOOP ? win::ERROR_ALREADY_EXISTS
                                                      : win::Win32FromErrno(errno);
        }
        Level l_level;
        l_level.strGiven = l_strName;
        l_level.strStored = l_strStored;
        l_level.strHost = l_parent.strHost + "/" + l_strStored;
        l_level.fd = l_fd;
        l_level.bLoaded = l_level.bMade = l_bNew;
        m_chain.push_back(std::move(l_level));
    }
    return win::ERROR_SUCCESS;
}

unsigned long HostTarget::MakeFolder(const std::string& p_strRelative, unsigned p_nMode,
                                     const struct timespec& p_atime,
                                     const struct timespec& p_mtime) {
    std::vector<std::string> l_elements = SplitHost(p_strRelative);
    unsigned long l_dw = DeviceNameError(l_elements);
    if (l_dw == win::ERROR_SUCCESS) l_dw = Enter(l_elements, l_elements.size());
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    m_folders.push_back({StoredPath(), p_nMode, p_atime, p_mtime});
    return win::ERROR_SUCCESS;
}

unsigned long HostTarget::CreateFile(const std::string& p_strRelative,
                                     const struct timespec& p_mtime, unsigned p_nMode,
                                     const struct stat* p_pSource, int& p_fd, bool& p_bSkip) {
    p_fd = -1;
    p_bSkip = false;
    std::vector<std::string> l_elements = SplitHost(p_strRelative);
    if (l_elements.empty()) return win::ERROR_INVALID_NAME;
    unsigned long l_dw = DeviceNameError(l_elements);
    if (l_dw == win::ERROR_SUCCESS) l_dw = Enter(l_elements, l_elements.size() - 1);
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    Level& l_dir = m_chain.back();
    const std::string& l_strName = l_elements.back();
    const std::string* l_pStored = Lookup(l_dir, l_strName);
    std::string l_strStored = l_pStored ? *l_pStored : l_strName;
    // The folder's names were read (or it is new): a name not among them is a new file.
    struct stat l_st;
    bool l_bExists = false;
    if (l_pStored) {
        if (::fstatat(l_dir.fd, l_strStored.c_str(), &l_st, AT_SYMLINK_NOFOLLOW) == 0)
            l_bExists = true;
        else if (errno != ENOENT)
            return win::Win32FromErrno(errno);
    }
    if (l_bExists) {
        // The target exists: the options say what becomes of it.
        if (S_ISDIR(l_st.st_mode)) return win::ERROR_ACCESS_DENIED;
        if (p_pSource && p_pSource->st_dev == l_st.st_dev && p_pSource->st_ino == l_st.st_ino) {
            p_bSkip = true; // copied onto itself: replacing it would lose it
            return win::ERROR_SUCCESS;
        }
        if (m_nOptions & GFileOperationClass::NoOverwrite) {
            p_bSkip = true;
            return win::ERROR_SUCCESS;
        }
        if (m_nOptions & GFileOperationClass::UpdateOnly) {
            if (!IsNewer(p_mtime, l_st.st_mtim)) {
                p_bSkip = true;
                return win::ERROR_SUCCESS;
            }
        } else if (!(m_nOptions & GFileOperationClass::Overwrite)) {
            return win::ERROR_FILE_EXISTS;
        }
        // Replacing a file writes it and takes its name away, as Windows checks both.
        if (win::fs::IsLockedAgainst(l_st, win::FILE_SHARE_WRITE) ||
            win::fs::IsLockedAgainst(l_st, win::FILE_SHARE_DELETE))
            return win::ERROR_SHARING_VIOLATION;
    }
    // Made with its mode where the umask keeps all of it, which spares a call per file; else
    // private until FinishFile sets it.
    m_nCreatedMode = 0600;
    if (m_nUmask >= 0 && (p_nMode & ~0777u) == 0 &&
        (p_nMode & static_cast<unsigned>(m_nUmask)) == 0)
        m_nCreatedMode = p_nMode;
    int l_fd = -1;
    std::string l_strTemp;
    if (l_dir.bMade && !l_bExists) {
        l_fd = ::openat(l_dir.fd, l_strStored.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m_nCreatedMode);
        if (l_fd < 0) return win::Win32FromErrno(errno);
    }
    // The new file is written beside the old one and replaces it (a read-only file or a link
    // included, which is never written through) only once it is complete.
    for (int l_nTry = 0; l_fd < 0 && l_nTry < 16; ++l_nTry) {
        l_strTemp = TemporaryFileNameUtf8();
        // Live before it is there: another copy that lists the folder in between must not take
        // it for what a killed run left.
        m_strTempHost = l_dir.strHost + "/" + l_strTemp;
        SetLiveTemporary(m_strTempHost, true);
        l_fd = ::openat(l_dir.fd, l_strTemp.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m_nCreatedMode);
        if (l_fd < 0) {
            const int l_nErrno = errno;
            SetLiveTemporary(m_strTempHost, false);
            m_strTempHost.clear();
            if (l_nErrno != EEXIST) return win::Win32FromErrno(l_nErrno);
        }
    }
    if (l_fd < 0) return win::ERROR_FILE_EXISTS;
    l_dir.names.emplace(Key(l_strStored), l_strStored);
    m_strOpenName = l_strStored;
    m_strTempName = l_strTemp;
    m_bReplaces = l_bExists;
    p_fd = l_fd;
    return win::ERROR_SUCCESS;
}

unsigned long HostTarget::FinishFile(int p_fd, bool p_bOk, unsigned p_nMode,
                                     const struct timespec& p_atime,
                                     const struct timespec& p_mtime) {
    unsigned long l_dw = win::ERROR_SUCCESS;
    if (p_bOk) {
        struct timespec l_times[2] = {p_atime, p_mtime};
        if ((p_nMode != m_nCreatedMode && ::fchmod(p_fd, p_nMode) != 0) ||
            ::futimens(p_fd, l_times) != 0)
            l_dw = win::Win32FromErrno(errno);
        // The old file's bytes are given up only for new ones that are on the disk.
        if (l_dw == win::ERROR_SUCCESS && m_bReplaces && ::fdatasync(p_fd) != 0)
            l_dw = win::Win32FromErrno(errno);
    }
    if (::close(p_fd) != 0 && l_dw == win::ERROR_SUCCESS && p_bOk)
        l_dw = win::Win32FromErrno(errno);
    if (!m_chain.empty()) {
        const int l_fdDir = m_chain.back().fd;
        const bool l_bTemp = !m_strTempName.empty();
        if (l_bTemp && p_bOk && l_dw == win::ERROR_SUCCESS &&
            ::renameat(l_fdDir, m_strTempName.c_str(), l_fdDir, m_strOpenName.c_str()) != 0)
            l_dw = win::Win32FromErrno(errno);
        if (!p_bOk || l_dw != win::ERROR_SUCCESS) {
            ::unlinkat(l_fdDir, (l_bTemp ? m_strTempName : m_strOpenName).c_str(), 0);
            if (!m_bReplaces) m_chain.back().names.erase(Key(m_strOpenName));
        }
    }
    if (!m_strTempHost.empty()) SetLiveTemporary(m_strTempHost, false);
    m_strTempName.clear();
    m_strTempHost.clear();
    return l_dw;
}

void HostTarget::FinishFolders() {
    if (m_chain.empty()) return;
    int l_fdRoot = m_chain.front().fd;
    // Deepest first, so that setting a folder's time is not undone by work inside it.
    for (auto l_it = m_folders.rbegin(); l_it != m_folders.rend(); ++l_it) {
        int l_fd = l_fdRoot;
        bool l_bOk = true;
        std::vector<int> l_open;
        for (const auto& l_strName : SplitHost(l_it->strStored)) {
            l_fd =
                ::openat(l_fd, l_strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (l_fd < 0) {
                l_bOk = false;
                break;
            }
            l_open.push_back(l_fd);
        }
        if (l_bOk && !l_open.empty()) {
            // A folder stays writable and enterable; Windows ignores a folder's read-only bit.
            ::fchmod(l_fd, (l_it->nMode & 07777) | S_IRWXU);
            struct timespec l_times[2] = {l_it->atime, l_it->mtime};
            ::futimens(l_fd, l_times);
        }
        for (int l_f : l_open) ::close(l_f);
    }
}

} // namespace qvfile
