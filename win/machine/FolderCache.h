#pragma once
// What the path map keeps between calls, so that a deep path costs a few host calls and not a
// look-up per element: the host places of folders already found by the names as given (the
// host may hold names that differ in case alone), and the listings of folders in which a name
// was looked up without regard to case. Both are checked against the host at
// every use, so that a change made by another process is seen at once:
// - a folder's place holds while its host path still leads, through no host link, to the same
//   folder: device, inode and birth time (the change time where the file system keeps no birth
//   time), so a folder renamed, removed, made again or replaced by a link is looked up afresh.
//   Only folders reached through no link are remembered (below a machine root that itself
//   lies below a link, none is found again);
// - a listing holds while its folder's modification and change times do. A listing read in
//   the clock tick in which its folder last changed is not kept: a second change in that tick
//   would leave both times as they were.
// Shared by every thread of the process; each call takes the cache's lock briefly.

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace win::path::cache {

// A host entry's identity and times, from statx.
struct HostStat {
    unsigned nMode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {}, ctime = {}, btime = {};
    bool bHasBirth = false;
    long long nSize = 0;
};

// statx of the host path (p_bFollow: through a last-element link); false with errno set.
bool StatHost(const std::string& p_strHost, bool p_bFollow, HostStat& p_out);

// The names of a host folder, in the order the host lists them, each with its case-folded
// wide form.
struct Listing {
    std::vector<std::string> names;
    std::vector<std::wstring> folded;
};

// The listing of the host folder whose statx (links followed) p_dir is; null when it cannot
// be read. The one kept is returned while the folder is unchanged.
std::shared_ptr<const Listing> ListFolder(const std::string& p_strHost, const HostStat& p_dir);

// The host place of the folder named by the first p_nElements elements below p_strBase, when
// it was found before and still is that folder; p_dir is then its statx. Remember only a
// folder whose host path passes through no link.
bool FindFolder(const std::string& p_strBase, const std::vector<std::wstring>& p_elements,
                size_t p_nElements, std::string& p_strHost, HostStat& p_dir);
void RememberFolder(const std::string& p_strBase, const std::vector<std::wstring>& p_elements,
                    size_t p_nElements, const std::string& p_strHost, const HostStat& p_dir);

// Forgets everything: a machine attached or detached.
void Clear();

} // namespace win::path::cache
