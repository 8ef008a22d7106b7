#include "win/ini/IniFile.h"

#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/fs/Files.h"
#include "win/fs/HostFile.h"
#include "win/machine/PathMap.h"
#include "win/machine/System.h"
#include "win/text/Encoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace win::ini {

namespace {

std::mutex& WriteMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

// Holds an exclusive lock on the file's folder while it is read, edited and replaced, so that
// another process of this machine (the technician's tool, a second instance) does not lose
// keys either. The lock is on the folder, as the file itself is replaced under it.
class FolderLock {
public:
    explicit FolderLock(const std::string& p_strHostFile) {
        size_t l_nSlash = p_strHostFile.rfind('/');
        std::string l_strDir =
            l_nSlash == std::string::npos ? "." : p_strHostFile.substr(0, l_nSlash);
        m_fd = ::open(l_strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (m_fd >= 0) ::close(m_fd); // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// The bytes of the open file, in p_buffer from its start; closes it. A read that ends short
// has reached the end of the file, so a file smaller than the buffer comes in one read.
DWORD ReadOpenFile(int p_fd, std::vector<char>& p_buffer, size_t& p_nBytes) {
    p_nBytes = 0;
    if (p_buffer.size() < 65536) p_buffer.resize(65536);
    for (;;) {
        const size_t l_nWant = p_buffer.size() - p_nBytes;
        ssize_t l_n = ::read(p_fd, p_buffer.data() + p_nBytes, l_nWant);
        if (l_n < 0) {
            if (errno == EINTR) continue;
            DWORD l_dw = Win32FromErrno(errno);
            ::close(p_fd);
            p_nBytes = 0;
            return l_dw;
        }
        p_nBytes += static_cast<size_t>(l_n);
        if (static_cast<size_t>(l_n) < l_nWant) break;
        p_buffer.resize(2 * p_buffer.size());
    }
    ::close(p_fd);
    return ERROR_SUCCESS;
}

DWORD ReadHostBytes(const std::string& p_strHost, std::vector<char>& p_buffer, size_t& p_nBytes) {
    p_nBytes = 0;
    int l_fd = ::open(p_strHost.c_str(), O_RDONLY | O_CLOEXEC);
    if (l_fd < 0) return Win32FromErrno(errno);
    return ReadOpenFile(l_fd, p_buffer, p_nBytes);
}

DWORD ReadHostFile(const std::string& p_strHost, std::string& p_strBytes) {
    std::vector<char> l_buffer;
    size_t l_nBytes = 0;
    const DWORD l_dw = ReadHostBytes(p_strHost, l_buffer, l_nBytes);
    p_strBytes.assign(l_buffer.data(), l_nBytes);
    return l_dw;
}

bool WriteAll(int p_fd, const std::string& p_strBytes) {
    size_t l_nDone = 0;
    while (l_nDone < p_strBytes.size()) {
        ssize_t l_n = ::write(p_fd, p_strBytes.data() + l_nDone, p_strBytes.size() - l_nDone);
        if (l_n < 0 && errno == EINTR) continue;
        if (l_n <= 0) {
            if (l_n == 0) errno = ENOSPC;
            return false;
        }
        l_nDone += static_cast<size_t>(l_n);
    }
    return true;
}

// Writes the bytes to a temporary file beside the target, flushes it and renames it over the
// target, so that a reader or a crash sees the old file or the new one, never half of one.
DWORD ReplaceHostFile(const std::string& p_strHost, const std::string& p_strBytes, mode_t p_mode) {
    size_t l_nSlash = p_strHost.rfind('/');
    std::string l_strDir = l_nSlash == std::string::npos ? "." : p_strHost.substr(0, l_nSlash);
    std::string l_strName =
        l_nSlash == std::string::npos ? p_strHost : p_strHost.substr(l_nSlash + 1);
    std::string l_strTemp = l_strDir + "/." + l_strName + ".qvtmp-XXXXXX";
    int l_fd = ::mkostemp(&l_strTemp[0], O_CLOEXEC);
    if (l_fd < 0) return Win32FromErrno(errno);
    bool l_bFailed =
        !WriteAll(l_fd, p_strBytes) || ::fsync(l_fd) != 0 || ::fchmod(l_fd, p_mode & 07777) != 0;
    int l_nErrno = l_bFailed ? errno : 0;
    if (::close(l_fd) != 0 && !l_bFailed) {
        l_bFailed = true;
        l_nErrno = errno;
    }
    if (!l_bFailed && ::rename(l_strTemp.c_str(), p_strHost.c_str()) != 0) {
        l_bFailed = true;
        l_nErrno = errno;
    }
    if (l_bFailed) {
        ::unlink(l_strTemp.c_str());
        DWORD l_dw = Win32FromErrno(l_nErrno);
        return l_dw ? l_dw : ERROR_WRITE_FAULT;
    }
    // The rename itself must reach the disk too.
    int l_dirFd = ::open(l_strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l_dirFd >= 0) {
        ::fsync(l_dirFd);
        ::close(l_dirFd);
    }
    return ERROR_SUCCESS;
}

// The thread's read buffer. A profile read from a destructor that runs after the thread's own
// (a static object's, at the end of the process) reads into the text's own buffer instead.
thread_local bool t_bReadBufferGone = false;
struct ReadBuffer {
    std::vector<char> bytes;
    ~ReadBuffer() { t_bReadBufferGone = true; }
};
thread_local ReadBuffer t_readBuffer;

DWORD MapFile(const std::wstring& p_strPath, path::Mapped& p_mapped) {
    DWORD l_dw = path::Map(p_strPath, p_mapped);
    if (l_dw) return l_dw;
    if (p_mapped.full.IsRoot()) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

} // namespace

std::wstring ResolveIniPath(const wchar_t* p_pszFileName) {
    std::wstring l_strName = p_pszFileName ? p_pszFileName : L"win.ini";
    if (l_strName.find_first_of(L"\\/:") == std::wstring::npos)
        return sys::WindowsDirectory() + L"\\" + l_strName;
    return l_strName;
}

DWORD ReadIniText(const std::wstring& p_strPath, IniText& p_text) {
    p_text = IniText();
    std::vector<char>& l_buffer = t_bReadBufferGone ? p_text.ownBytes : t_readBuffer.bytes;
    DWORD l_dw;
    // The file opened by its names as given, following no host link: then that open is its
    // look-up too. Another case, a link, a device name or no such file take the path map's own
    // way, which answers for them.
    bool l_bRead = false;
    path::FullPath l_full;
    if (path::Normalize(p_strPath, l_full) == ERROR_SUCCESS) {
        const std::string l_strHost = path::HostPathAsGiven(l_full);
        struct open_how l_how = {};
        l_how.flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
        l_how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const int l_fd = l_strHost.empty()
                             ? -1
                             : static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, l_strHost.c_str(),
                                                          &l_how, sizeof l_how));
        if (l_fd >= 0) l_bRead = ReadOpenFile(l_fd, l_buffer, p_text.nBytes) == ERROR_SUCCESS;
    }
    if (!l_bRead) {
        path::Mapped l_mapped;
        l_dw = MapFile(p_strPath, l_mapped);
        if (l_dw) return l_dw;
        if (!l_mapped.bExists)
            return l_mapped.bParentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        if (l_mapped.bIsDirectory) return ERROR_ACCESS_DENIED;
        l_dw = ReadHostBytes(l_mapped.strHost, l_buffer, p_text.nBytes);
        if (l_dw) return l_dw;
    }
    p_text.pBytes = l_buffer.data();
    if (p_text.nBytes >= 2 && static_cast<unsigned char>(p_text.pBytes[0]) == 0xFF &&
        static_cast<unsigned char>(p_text.pBytes[1]) == 0xFE) {
        p_text.strWide = DecodeIni(std::string(p_text.pBytes, p_text.nBytes), p_text.encoding);
        p_text.pBytes = nullptr;
        p_text.nBytes = 0;
    }
    return ERROR_SUCCESS;
}

DWORD LoadIniText(const std::wstring& p_strPath, std::wstring& p_strText) {
    IniText l_text;
    const DWORD l_dw = ReadIniText(p_strPath, l_text);
    if (l_text.encoding == Encoding::Ansi) {
        p_strText.resize(l_text.nBytes);
        for (size_t l_n = 0; l_n < l_text.nBytes; ++l_n)
            p_strText[l_n] = text::AnsiCharToWide(l_text.pBytes[l_n]);
    } else {
        p_strText = std::move(l_text.strWide);
    }
    return l_dw;
}

DWORD UpdateIni(const std::wstring& p_strPath,
                const std::function<bool(IniDocument& p_doc)>& p_edit) {
    std::lock_guard<std::mutex> l_lock(WriteMutex());
    path::Mapped l_mapped;
    DWORD l_dw = MapFile(p_strPath, l_mapped);
    if (l_dw) return l_dw;
    if (!l_mapped.bParentExists) return ERROR_PATH_NOT_FOUND;
    if (l_mapped.bIsDirectory) return ERROR_ACCESS_DENIED;
    FolderLock l_folderLock(l_mapped.strHost);
    // Another process may have made or replaced the file while this one waited for the lock.
    l_dw = MapFile(p_strPath, l_mapped);
    if (l_dw) return l_dw;
    if (l_mapped.bIsDirectory) return ERROR_ACCESS_DENIED;

    IniDocument l_doc;
    mode_t l_mode = fs::ModeWithAttributes(S_IFREG | 0644, FILE_ATTRIBUTE_ARCHIVE);
    if (l_mapped.bExists) {
        struct stat l_st;
        if (::stat(l_mapped.strHost.c_str(), &l_st) != 0) return Win32FromErrno(errno);
        l_mode = l_st.st_mode;
        std::string l_strBytes;
        l_dw = ReadHostFile(l_mapped.strHost, l_strBytes);
        if (l_dw) return l_dw;
        l_doc = IniDocument::Parse(l_strBytes);
    }
    if (!p_edit(l_doc)) return ERROR_SUCCESS;

    if (l_mapped.bReadOnlyVolume) return ERROR_ACCESS_DENIED;
    if (l_mapped.bExists) {
        struct stat l_st;
        if (::stat(l_mapped.strHost.c_str(), &l_st) == 0 &&
            (fs::AttributesFromStat(l_st) & FILE_ATTRIBUTE_READONLY))
            return ERROR_ACCESS_DENIED;
        // Another handle of this process that forbids deleting also forbids replacing.
        if (fs::IsLockedAgainstDelete(l_mapped.strHost)) return ERROR_SHARING_VIOLATION;
    }
    return ReplaceHostFile(l_mapped.strHost, l_doc.Serialize(), l_mode);
}

} // namespace win::ini
