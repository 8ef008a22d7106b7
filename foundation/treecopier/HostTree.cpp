/*
 * Lists a folder tree on the host as a flat series of entries, opens single files below a root
 * without following links, reads one file's attributes and removes trees. Both recursive walks
 * work from open folder descriptors and reopen each subfolder by name with links refused, so that
 * a folder swapped for a link during the walk does not lead them elsewhere. Listing appends to the
 * caller's vector as it goes, so a failure leaves the entries gathered so far in it. Errors come
 * back as Win32 codes, except from the opening of a single file, which returns -1 and leaves the
 * reason in errno.
 */
#include "foundation/treecopier/HostTree.h"

#include "foundation/treecopier/TempNames.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qvfile {

namespace {

// What stays the same through one listing, handed down the recursion by reference. The filter and
// the output vector are borrowed and must both be set, since ListDir uses them unchecked.
struct Walk {
    std::string strRoot; // canonical host path of the tree
    const NameFilter* pFilter = nullptr;
    bool bRecurse = true;
    std::vector<CopyEntry>* pOut = nullptr;
};

// True only for paths strictly below the root. The "/" test keeps a neighbour with the same
// beginning out: with root "/srv/a", "/srv/ab/x" matches the first six characters but has "b"
// next, while "/srv/a/x" passes. Both paths must be canonical, as the comparison is plain text.
bool IsInside(const std::string& p_strRoot, const std::string& p_strPath) {
    return p_strPath.size() > p_strRoot.size() &&
           p_strPath.compare(0, p_strRoot.size(), p_strRoot) == 0 &&
           p_strPath[p_strRoot.size()] == '/';
}

void FillFromStat(const struct stat& p_st, CopyEntry& p_e) {
    p_e.bDirectory = S_ISDIR(p_st.st_mode);
    // What a host reports as a folder's size is its own bookkeeping, so folders count as 0 bytes.
    p_e.nSize = p_e.bDirectory ? 0 : static_cast<unsigned long long>(p_st.st_size);
    p_e.mtime = p_st.st_mtim;
    p_e.atime = p_st.st_atim;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100644
    // becomes 0644.
    p_e.nMode = static_cast<unsigned>(p_st.st_mode & 07777);
}

// Lists one folder: its files first, then each subfolder with its contents, so that the files
// of one folder lie together.
unsigned long ListDir(Walk& p_walk, int p_fdDir, const std::wstring& p_strRel,
                      const std::string& p_strHostRel) {
    // closedir closes the descriptor it was given, so the listing gets a duplicate; p_fdDir is
    // still needed for the subfolders and stays the caller's to close.
    int l_fdList = ::dup(p_fdDir);
    if (l_fdList < 0) return win::Win32FromErrno(errno);
    DIR* l_pDir = ::fdopendir(l_fdList);
    if (!l_pDir) {
        ::close(l_fdList);
        return win::Win32FromErrno(errno);
    }
    // Subfolders wait here until the folder has been read to its end, which puts its files first
    // and means that no listing stays open during the recursion.
    struct Sub {
        std::string strName;
        std::wstring strWide;
        CopyEntry entry;
    };
    std::vector<Sub> l_subs;
    // Entries before this index belong to folders listed earlier; the sort below must not move
    // them.
    const size_t l_nFirst = p_walk.pOut->size();
    unsigned long l_dwError = win::ERROR_SUCCESS;
    while (dirent* l_pEnt = ::readdir(l_pDir)) {
        const char* l_psz = l_pEnt->d_name;
        if (l_psz[0] == '.' && (l_psz[1] == 0 || (l_psz[1] == '.' && l_psz[2] == 0))) continue;
        std::string l_strName = l_psz;
        if (IsTemporaryName(l_strName)) continue; // still being written, or left by a crash
        std::wstring l_strWide = win::text::Utf8ToWide(l_strName);
        std::wstring l_strRel = p_strRel.empty() ? l_strWide : p_strRel + L"\\" + l_strWide;
        // Asked before the type is known, so an excluded folder is dropped with everything below
        // it.
        if (p_walk.pFilter->Excludes(l_strWide, l_strRel)) continue;
        struct stat l_st;
        if (::fstatat(p_fdDir, l_psz, &l_st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone while we listed
            // Leaves the loop rather than the function, so that the listing is still closed.
            l_dwError = win::Win32FromErrno(errno);
            break;
        }
        CopyEntry l_e;
        l_e.strRelative = l_strRel;
        l_e.strHostRelative = p_strHostRel.empty() ? l_strName : p_strHostRel + "/" + l_strName;
        if (S_ISLNK(l_st.st_mode)) {
            std::string l_strLink = p_walk.strRoot + "/" + l_e.strHostRelative;
            char l_szReal[PATH_MAX];
            struct stat l_stReal;
            if (!::realpath(l_strLink.c_str(), l_szReal) || !IsInside(p_walk.strRoot, l_szReal) ||
                ::stat(l_szReal, &l_stReal) != 0 || !S_ISREG(l_stReal.st_mode))
                continue; // not followed: out of the tree, dangling, or a folder (loops)
            // Stored relative to the root: with root "/srv/a", "/srv/a/b/c.txt" gives "b/c.txt".
            // Being canonical it holds no links, so OpenBeneath, which refuses them, can open it.
            l_e.strLinkTarget = std::string(l_szReal).substr(p_walk.strRoot.size() + 1);
            // From here on the link counts as the file it leads to, with that file's size, times
            // and mode but the link's own name.
            l_st = l_stReal;
        } else if (!S_ISREG(l_st.st_mode) && !S_ISDIR(l_st.st_mode)) {
            continue; // devices, pipes and sockets are no Windows files
        }
        FillFromStat(l_st, l_e);
        if (l_e.bDirectory) {
            // Without recursion a subfolder is left out altogether, not listed as an empty one.
            if (p_walk.bRecurse) l_subs.push_back({l_strName, l_strWide, l_e});
            continue;
        }
        // Only files reach this test; a folder's name need not match for its contents to be looked
        // at.
        if (!p_walk.pFilter->Includes(l_strWide)) continue;
        p_walk.pOut->push_back(std::move(l_e));
    }
    ::closedir(l_pDir);
    if (l_dwError != win::ERROR_SUCCESS) return l_dwError;
    // In the order NTFS lists names, so that listings do not depend on the host.
    std::sort(p_walk.pOut->begin() + static_cast<std::ptrdiff_t>(l_nFirst), p_walk.pOut->end(),
              [](const CopyEntry& p_a, const CopyEntry& p_b) {
                  // These entries share one parent path, so comparing whole relative paths orders
                  // them by name.
                  return win::text::CompareNoCase(p_a.strRelative, p_b.strRelative) < 0;
              });
    std::sort(l_subs.begin(), l_subs.end(), [](const Sub& p_a, const Sub& p_b) {
        return win::text::CompareNoCase(p_a.strWide, p_b.strWide) < 0;
    });

    for (auto& l_sub : l_subs) {
        int l_fd = ::openat(p_fdDir, l_sub.strName.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (l_fd < 0) {
            if (errno == ENOENT) continue;
            return win::Win32FromErrno(errno);
        }
        // If the folder lands at index 5 and the recursion adds nothing, the size is 6, which is
        // l_nAt + 1, and the entry is taken back. Inner folders are settled first, so a chain of
        // folders without a match disappears as a whole.
        size_t l_nAt = p_walk.pOut->size();
        // Copied, not moved: the recursion takes its paths from l_sub.entry, which stays in place
        // while the output vector grows and may reallocate.
        p_walk.pOut->push_back(l_sub.entry);
        l_dwError = ListDir(p_walk, l_fd, l_sub.entry.strRelative, l_sub.entry.strHostRelative);
        ::close(l_fd);
        if (l_dwError != win::ERROR_SUCCESS) return l_dwError;
        // With a filter that picks only some files, a folder without any of them is left out.
        if (!p_walk.pFilter->IncludesAll() && p_walk.pOut->size() == l_nAt + 1)
            p_walk.pOut->pop_back();
    }
    return win::ERROR_SUCCESS;
}

// Empties a folder, depth first, and leaves the folder itself to the caller. Unlike the listing it
// takes temporary names, links and special files too; a link is removed as a link and its target
// is not touched. The first failure ends it, with what was removed before staying removed.
unsigned long RemoveBelow(int p_fdDir) {
    int l_fdList = ::dup(p_fdDir);
    if (l_fdList < 0) return win::Win32FromErrno(errno);
    DIR* l_pDir = ::fdopendir(l_fdList);
    if (!l_pDir) {
        ::close(l_fdList);
        return win::Win32FromErrno(errno);
    }
    // Names are collected before anything is deleted, because what readdir returns for a folder
    // that changes under it is not defined.
    std::vector<std::string> l_names;
    while (dirent* l_pEnt = ::readdir(l_pDir)) {
        const char* l_psz = l_pEnt->d_name;
        if (l_psz[0] == '.' && (l_psz[1] == 0 || (l_psz[1] == '.' && l_psz[2] == 0))) continue;
        l_names.emplace_back(l_psz);
    }
    ::closedir(l_pDir);
    for (const auto& l_strName : l_names) {
        struct stat l_st;
        if (::fstatat(p_fdDir, l_strName.c_str(), &l_st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(l_st.st_mode)) {
            int l_fd = ::openat(p_fdDir, l_strName.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (l_fd < 0) return win::Win32FromErrno(errno);
            unsigned long l_dw = RemoveBelow(l_fd);
            ::close(l_fd);
            if (l_dw != win::ERROR_SUCCESS) return l_dw;
            if (::unlinkat(p_fdDir, l_strName.c_str(), AT_REMOVEDIR) != 0)
                return win::Win32FromErrno(errno);
        } else if (::unlinkat(p_fdDir, l_strName.c_str(), 0) != 0 && errno != ENOENT) {
            return win::Win32FromErrno(errno);
        }
    }
    return win::ERROR_SUCCESS;
}

} // namespace

unsigned long HostTree::List(const std::string& p_strHostRoot, const NameFilter& p_filter,
                             bool p_bRecurse, std::vector<CopyEntry>& p_out) {
    char l_szReal[PATH_MAX];
    // Resolved first because ListDir compares resolved link targets with this root; the root
    // itself may therefore be given through a link.
    if (!::realpath(p_strHostRoot.c_str(), l_szReal)) return win::Win32FromErrno(errno);
    int l_fd = ::open(l_szReal, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l_fd < 0) return errno == ENOTDIR ? win::ERROR_DIRECTORY : win::Win32FromErrno(errno);
    Walk l_walk;
    l_walk.strRoot = l_szReal;
    l_walk.pFilter = &p_filter;
    l_walk.bRecurse = p_bRecurse;
    l_walk.pOut = &p_out;
    unsigned long l_dw = ListDir(l_walk, l_fd, L"", "");
    ::close(l_fd);
    return l_dw;
}

// Returns a descriptor the caller must close, or -1 with errno set; p_fdRoot stays open. The
// kernel checks the whole path in one call where it can, and only ENOSYS leads to the walk below,
// so a refusal is never tried again by the other way.
int HostTree::OpenBeneath(int p_fdRoot, const std::string& p_strRelative) {
    struct open_how l_how = {};
    l_how.flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    l_how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long l_fd = ::syscall(SYS_openat2, p_fdRoot, p_strRelative.c_str(), &l_how, sizeof(l_how));
    if (l_fd >= 0 || errno != ENOSYS) return static_cast<int>(l_fd);
    // Older kernels: one element at a time.
    int l_fdDir = p_fdRoot;
    size_t l_nStart = 0;
    for (;;) {
        size_t l_nEnd = p_strRelative.find('/', l_nStart);
        // For "a/b.txt" the first round opens "a" as a folder, the second finds no "/" and takes
        // the rest, "b.txt", whose descriptor is the result.
        std::string l_strName = p_strRelative.substr(l_nStart, l_nEnd - l_nStart);
        // O_NOFOLLOW does not stop "..", so it is refused here by name, even where it would stay
        // below the root.
        if (l_strName == "..") {
            if (l_fdDir != p_fdRoot) ::close(l_fdDir);
            errno = EACCES;
            return -1;
        }
        int l_nFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
        if (l_nEnd != std::string::npos) l_nFlags |= O_DIRECTORY;
        int l_fd2 = ::openat(l_fdDir, l_strName.c_str(), l_nFlags);
        // Saved because the close that follows may change errno, which is the caller's only
        // account of the failure.
        int l_nErr = errno;
        if (l_fdDir != p_fdRoot) ::close(l_fdDir);
        if (l_fd2 < 0 || l_nEnd == std::string::npos) {
            errno = l_nErr;
            return l_fd2;
        }
        l_fdDir = l_fd2;
        l_nStart = l_nEnd + 1;
    }
}

// Follows links, unlike the listing. Only size, times, mode and the folder flag are filled in, and
// only on success; the entry's paths are left as they were.
unsigned long HostTree::Stat(const std::string& p_strHostPath, CopyEntry& p_out) {
    struct stat l_st;
    if (::stat(p_strHostPath.c_str(), &l_st) != 0) return win::Win32FromErrno(errno);
    if (S_ISDIR(l_st.st_mode)) return win::ERROR_DIRECTORY;
    if (!S_ISREG(l_st.st_mode)) return win::ERROR_ACCESS_DENIED;
    if (::access(p_strHostPath.c_str(), R_OK) != 0) return win::Win32FromErrno(errno);
    FillFromStat(l_st, p_out);
    return win::ERROR_SUCCESS;
}

unsigned long HostTree::RemoveTree(const std::string& p_strHostRoot, bool p_bRemoveRoot) {
    // O_NOFOLLOW applies to the root as well, so a link named as the root is refused instead of
    // having its target emptied.
    int l_fd = ::open(p_strHostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (l_fd < 0) return errno == ENOTDIR ? win::ERROR_DIRECTORY : win::Win32FromErrno(errno);
    unsigned long l_dw = RemoveBelow(l_fd);
    ::close(l_fd);
    // The root goes only after everything below it went without an error, as rmdir takes only an
    // empty folder.
    if (l_dw != win::ERROR_SUCCESS || !p_bRemoveRoot) return l_dw;
    if (::rmdir(p_strHostRoot.c_str()) != 0) return win::Win32FromErrno(errno);
    return win::ERROR_SUCCESS;
}

} // namespace qvfile
