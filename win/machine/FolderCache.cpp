#include "win/machine/FolderCache.h"

#include "win/text/Encoding.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <mutex>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>

namespace win::path::cache {

namespace {

// Enough for the folders one job works in; a full cache starts afresh.
constexpr size_t kMaxFolders = 4096;
constexpr size_t kMaxListings = 256;

bool SameTime(const struct timespec& p_a, const struct timespec& p_b) {
    return p_a.tv_sec == p_b.tv_sec && p_a.tv_nsec == p_b.tv_nsec;
}

bool IsLater(const struct timespec& p_a, const struct timespec& p_b) {
    return p_a.tv_sec > p_b.tv_sec || (p_a.tv_sec == p_b.tv_sec && p_a.tv_nsec > p_b.tv_nsec);
}

struct timespec FromStatx(const struct statx_timestamp& p_t) {
    struct timespec l_t;
    l_t.tv_sec = static_cast<time_t>(p_t.tv_sec);
    l_t.tv_nsec = static_cast<long>(p_t.tv_nsec);
    return l_t;
}

// A folder whose place was found: the same folder while its identity holds.
bool SameFolder(const HostStat& p_a, const HostStat& p_b) {
    if (p_a.dev != p_b.dev || p_a.ino != p_b.ino || p_a.bHasBirth != p_b.bHasBirth) return false;
    return p_a.bHasBirth ? SameTime(p_a.btime, p_b.btime) : SameTime(p_a.ctime, p_b.ctime);
}

bool SameContents(const HostStat& p_a, const HostStat& p_b) {
    return p_a.dev == p_b.dev && p_a.ino == p_b.ino && SameTime(p_a.mtime, p_b.mtime) &&
           SameTime(p_a.ctime, p_b.ctime);
}

// Whether a listing read after the clock showed p_now can stand for the folder while its times
// stay p_dir's: any later change stamps the folder with a time past both. The file system
// stamps with the coarse clock; one whose times carry no fraction of a second may round to
// whole seconds (or two), so its listings wait out that much more.
bool Settled(const HostStat& p_dir, const struct timespec& p_now) {
    struct timespec l_last = IsLater(p_dir.mtime, p_dir.ctime) ? p_dir.mtime : p_dir.ctime;
    if (l_last.tv_nsec == 0) l_last.tv_sec += 2;
    return IsLater(p_now, l_last);
}

struct FolderEntry {
    std::string strHost;
    HostStat dir;
};

struct ListingEntry {
    HostStat dir;
    std::shared_ptr<const Listing> pListing;
};

struct Caches {
    std::mutex mutex;
    std::unordered_map<std::string, FolderEntry> folders;
    std::unordered_map<std::string, ListingEntry> listings;
};

Caches& TheCaches() {
    static auto* s_p = new Caches; // left to the end of the process: threads may still map
    return *s_p;
}

std::string FolderKey(const std::string& p_strBase, const std::vector<std::wstring>& p_elements,
                      size_t p_nElements) {
    // The names as given: a folder is remembered only where they are its host names.
    std::string l_strKey = p_strBase;
    l_strKey += '\0';
    for (size_t l_i = 0; l_i < p_nElements; ++l_i) {
        l_strKey += '/';
        l_strKey += text::WideToUtf8(p_elements[l_i]);
    }
    return l_strKey;
}

std::shared_ptr<const Listing> ReadListing(const std::string& p_strHost) {
    DIR* l_pDir = ::opendir(p_strHost.c_str());
    if (!l_pDir) return nullptr;
    auto l_pListing = std::make_shared<Listing>();
    while (dirent* l_pEntry = ::readdir(l_pDir)) {
        const char* l_psz = l_pEntry->d_name;
        if (l_psz[0] == '.' && (l_psz[1] == 0 || (l_psz[1] == '.' && l_psz[2] == 0))) continue;
        l_pListing->names.emplace_back(l_psz);
        l_pListing->folded.push_back(text::ToUpper(text::Utf8ToWide(l_psz)));
    }
    ::closedir(l_pDir);
    return l_pListing;
}

} // namespace

namespace {

bool StatAt(int p_fd, const char* p_psz, int p_nFlags, HostStat& p_out) {
    struct statx l_stx;
    if (::statx(p_fd, p_psz, p_nFlags, STATX_BASIC_STATS | STATX_BTIME, &l_stx) != 0) return false;
    p_out.nMode = l_stx.stx_mode;
    p_out.dev = makedev(l_stx.stx_dev_major, l_stx.stx_dev_minor);
    p_out.ino = static_cast<ino_t>(l_stx.stx_ino);
    p_out.mtime = FromStatx(l_stx.stx_mtime);
    p_out.ctime = FromStatx(l_stx.stx_ctime);
    p_out.bHasBirth = (l_stx.stx_mask & STATX_BTIME) != 0;
    p_out.btime = p_out.bHasBirth ? FromStatx(l_stx.stx_btime) : timespec{};
    p_out.nSize = static_cast<long long>(l_stx.stx_size);
    return true;
}

// The statx of a host folder reached through no link at all. A folder found before lies below
// no link (only such are remembered), but another process may since have moved it, or a folder
// above it, out of the drive and left a link in its place: the same folder, yet a link the
// walk would refuse.
bool StatLinkFree(const std::string& p_strHost, HostStat& p_out) {
    struct open_how l_how = {};
    l_how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    l_how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const int l_fd =
        static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, p_strHost.c_str(), &l_how, sizeof l_how));
    if (l_fd < 0) return false;
    const bool l_bOk = StatAt(l_fd, "", AT_EMPTY_PATH, p_out);
    ::close(l_fd);
    return l_bOk;
}

} // namespace

bool StatHost(const std::string& p_strHost, bool p_bFollow, HostStat& p_out) {
    return StatAt(AT_FDCWD, p_strHost.c_str(), p_bFollow ? 0 : AT_SYMLINK_NOFOLLOW, p_out);
}

std::shared_ptr<const Listing> ListFolder(const std::string& p_strHost, const HostStat& p_dir) {
    Caches& l_caches = TheCaches();
    {
        std::lock_guard<std::mutex> l_lock(l_caches.mutex);
        auto l_it = l_caches.listings.find(p_strHost);
        if (l_it != l_caches.listings.end()) {
            if (SameContents(l_it->second.dir, p_dir)) return l_it->second.pListing;
            l_caches.listings.erase(l_it);
        }
    }
    struct timespec l_now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &l_now);
    std::shared_ptr<const Listing> l_pListing = ReadListing(p_strHost);
    if (!l_pListing || !Settled(p_dir, l_now)) return l_pListing;
    std::lock_guard<std::mutex> l_lock(l_caches.mutex);
    if (l_caches.listings.size() >= kMaxListings) l_caches.listings.clear();
    l_caches.listings[p_strHost] = ListingEntry{p_dir, l_pListing};
    return l_pListing;
}

bool FindFolder(const std::string& p_strBase, const std::vector<std::wstring>& p_elements,
                size_t p_nElements, std::string& p_strHost, HostStat& p_dir) {
    Caches& l_caches = TheCaches();
    const std::string l_strKey = FolderKey(p_strBase, p_elements, p_nElements);
    FolderEntry l_entry;
    {
        std::lock_guard<std::mutex> l_lock(l_caches.mutex);
        auto l_it = l_caches.folders.find(l_strKey);
        if (l_it == l_caches.folders.end()) return false;
        l_entry = l_it->second;
    }
    HostStat l_now;
    if (StatLinkFree(l_entry.strHost, l_now) && S_ISDIR(l_now.nMode) &&
        SameFolder(l_entry.dir, l_now)) {
        p_strHost = l_entry.strHost;
        p_dir = l_now;
        return true;
    }
    std::lock_guard<std::mutex> l_lock(l_caches.mutex);
    l_caches.folders.erase(l_strKey);
    return false;
}

void RememberFolder(const std::string& p_strBase, const std::vector<std::wstring>& p_elements,
                    size_t p_nElements, const std::string& p_strHost, const HostStat& p_dir) {
    Caches& l_caches = TheCaches();
    std::string l_strKey = FolderKey(p_strBase, p_elements, p_nElements);
    std::lock_guard<std::mutex> l_lock(l_caches.mutex);
    if (l_caches.folders.size() >= kMaxFolders) l_caches.folders.clear();
    l_caches.folders[std::move(l_strKey)] = FolderEntry{p_strHost, p_dir};
}

void Clear() {
    Caches& l_caches = TheCaches();
    std::lock_guard<std::mutex> l_lock(l_caches.mutex);
    l_caches.folders.clear();
    l_caches.listings.clear();
}

} // namespace win::path::cache
