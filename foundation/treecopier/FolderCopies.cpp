// A local tree copied into a target folder the copy made itself, several folders at once: the
// host makes the files of one folder one after another (each takes the folder's lock), so files
// of different folders are what can be made side by side, and the bytes of large files. Each
// thread takes the next folder (or run of a folder's large files) of the plan, with its own
// HostTarget, once the folder's parent (or the folder) is made. The outcome is the
// sequential copy's: the failures are reported in the plan's order when all threads are done,
// and when one ends the copy, whatever the threads made after it in the plan is taken away
// again. Only a new target qualifies, where everything the copy writes is its own to remove.

#include "foundation/treecopier/CopyRunner.h"

#include "foundation/treecopier/GFileOperationClass.h"
#include "foundation/treecopier/HostTarget.h"
#include "win/core/Errors.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace qvfile {

namespace {

// Enough to keep the host's file system busy; a packaging machine's PC has about as many cores.
constexpr unsigned kMaxThreads = 4;

// An entry no thread ran, the copy having ended before it.
constexpr unsigned long kNotRun = ~0ul;

std::string ParentOf(const std::string& p_strRelative) {
    const size_t l_n = p_strRelative.rfind('/');
    return l_n == std::string::npos ? std::string() : p_strRelative.substr(0, l_n);
}

// A folder of the plan: its entry (none for the root's own files) and the files after it.
struct Group {
    size_t nBegin = 0, nEnd = 0;
    long nParent = -1; // the group that makes the parent folder; -1: the target itself
};

// The plan's folders, or nothing when two of its names differ in case alone: the sequential
// copy puts those into one target name, which the threads must not race for.
std::vector<Group> GroupsOf(const std::vector<CopyEntry>& p_entries) {
    std::vector<Group> l_groups;
    std::unordered_map<std::string, long> l_folders;
    std::unordered_set<std::wstring> l_names;
    for (size_t l_i = 0; l_i < p_entries.size(); ++l_i) {
        const CopyEntry& l_entry = p_entries[l_i];
        if (!l_names.insert(win::text::ToUpper(l_entry.strRelative)).second) return {};
        if (l_entry.bDirectory || l_groups.empty()) {
            Group l_group;
            l_group.nBegin = l_i;
            if (l_entry.bDirectory) {
                auto l_it = l_folders.find(ParentOf(l_entry.strHostRelative));
                if (l_it != l_folders.end()) l_group.nParent = l_it->second;
                l_folders[l_entry.strHostRelative] = static_cast<long>(l_groups.size());
            }
            l_groups.push_back(l_group);
        }
        l_groups.back().nEnd = l_i + 1;
    }
    return l_groups;
}

// A folder of large files in up to p_nParts runs of about equal bytes, so that its files too
// are copied side by side: the host copies one file's bytes on one core. The first run makes
// the folder, the others wait for it.
constexpr unsigned long long kSplitBytes = 64ull << 20;

std::vector<Group> SplitLarge(const std::vector<Group>& p_groups,
                              const std::vector<CopyEntry>& p_entries, unsigned p_nParts) {
    std::vector<Group> l_out;
    std::vector<long> l_newIndex(p_groups.size());
    for (size_t l_g = 0; l_g < p_groups.size(); ++l_g) {
        Group l_group = p_groups[l_g];
        if (l_group.nParent >= 0)
            l_group.nParent = l_newIndex[static_cast<size_t>(l_group.nParent)];
        l_newIndex[l_g] = static_cast<long>(l_out.size());
        const size_t l_nFirstFile = l_group.nBegin + (p_entries[l_group.nBegin].bDirectory ? 1 : 0);
        unsigned long long l_nBytes = 0;
        for (size_t l_i = l_nFirstFile; l_i < l_group.nEnd; ++l_i) l_nBytes += p_entries[l_i].nSize;
        const size_t l_nFiles = l_group.nEnd - l_nFirstFile;
        const size_t l_nParts = std::min<size_t>(p_nParts, l_nFiles);
        if (l_nBytes < kSplitBytes || l_nParts < 2) {
            l_out.push_back(l_group);
            continue;
        }
        // The runs after the first wait for the folder; the target's own files wait for none.
        const long l_nMaker = p_entries[l_group.nBegin].bDirectory ? l_newIndex[l_g] : -1;
        Group l_run = l_group;
        unsigned long long l_nSoFar = 0;
        size_t l_nCut = 1;
        for (size_t l_i = l_nFirstFile; l_i < l_group.nEnd; ++l_i) {
            l_nSoFar += p_entries[l_i].nSize;
            if (l_nCut < l_nParts && l_nSoFar >= l_nBytes / l_nParts * l_nCut &&
                l_i + 1 < l_group.nEnd) {
                l_run.nEnd = l_i + 1;
                l_out.push_back(l_run);
                l_run.nBegin = l_i + 1;
                l_run.nParent = l_nMaker;
                ++l_nCut;
            }
        }
        l_run.nEnd = l_group.nEnd;
        l_out.push_back(l_run);
    }
    return l_out;
}

} // namespace

bool CopyRunner::CopyFoldersAtOnce(int p_fdRoot, const std::string& p_strTargetHost) {
    const unsigned l_nThreads = std::min(kMaxThreads, std::thread::hardware_concurrency());
    // A drive that fills fails the file it fills in, which only one file at a time can show.
    if (!m_bTargetMade || m_room.IsLimited() || l_nThreads < 2) return false;
    const std::vector<CopyEntry>& l_entries = m_plan.entries;
    const std::vector<Group> l_groups = SplitLarge(GroupsOf(l_entries), l_entries, l_nThreads);
    if (l_groups.size() < 2) return false;

    const bool l_bContinue = (m_nOptions & GFileOperationClass::ContinueOnError) != 0;
    std::vector<unsigned long> l_results(l_entries.size(), kNotRun);
    std::vector<char> l_made(l_groups.size(), 0);
    std::mutex l_mutex;
    std::condition_variable l_madeChanged;
    std::atomic<size_t> l_nNext{0};
    // The first entry that ends the copy: no thread starts one after it.
    std::atomic<size_t> l_nEnd{l_entries.size()};
    std::vector<std::unique_ptr<HostTarget>> l_targets;
    for (unsigned l_n = 0; l_n < l_nThreads; ++l_n) {
        l_targets.push_back(std::make_unique<HostTarget>(m_nOptions, m_room));
        if (l_targets.back()->Open(p_strTargetHost, true) != win::ERROR_SUCCESS) return false;
    }

    auto l_markMade = [&](size_t p_nGroup) {
        std::lock_guard<std::mutex> l_lock(l_mutex);
        l_made[p_nGroup] = 1;
        l_madeChanged.notify_all();
    };
    auto l_work = [&](HostTarget& p_target) {
        for (size_t l_g; (l_g = l_nNext++) < l_groups.size();) {
            const Group& l_group = l_groups[l_g];
            if (l_group.nParent >= 0) {
                std::unique_lock<std::mutex> l_lock(l_mutex);
                l_madeChanged.wait(l_lock, [&] { return l_made[l_group.nParent] != 0; });
            }
            for (size_t l_i = l_group.nBegin; l_i < l_group.nEnd; ++l_i) {
                const CopyEntry& l_entry = l_entries[l_i];
                if (!Stopped() && l_i < l_nEnd.load()) {
                    if (l_entry.bDirectory) {
                        l_results[l_i] = p_target.MakeFolder(
                            l_entry.strHostRelative, l_entry.nMode ? l_entry.nMode : 0755,
                            TimeOrNow(l_entry.atime), TimeOrNow(l_entry.mtime));
                    } else {
                        l_results[l_i] = CopyHostFile(p_fdRoot, l_entry, p_target);
                        m_nDone += kFileWeight;
                    }
                    if (l_results[l_i] != win::ERROR_SUCCESS && !l_bContinue) {
                        size_t l_nSeen = l_nEnd.load();
                        while (l_i < l_nSeen && !l_nEnd.compare_exchange_weak(l_nSeen, l_i)) {
                        }
                    }
                }
                // Its children wait for the folder, made or not.
                if (l_i == l_group.nBegin) l_markMade(l_g);
            }
        }
    };
    std::vector<std::thread> l_threads;
    try {
        for (unsigned l_n = 1; l_n < l_nThreads; ++l_n)
            l_threads.emplace_back(l_work, std::ref(*l_targets[l_n]));
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there (this one at least) take every folder.
    }
    l_work(*l_targets[0]);
    for (auto& l_thread : l_threads) l_thread.join();

    // The failures in the plan's order, as the sequential copy meets them.
    size_t l_nLast = l_entries.size();
    for (size_t l_i = 0; l_i < l_entries.size(); ++l_i) {
        const unsigned long l_dw = l_results[l_i];
        if (l_dw == kNotRun || l_dw == win::ERROR_SUCCESS) continue;
        // A file the stop cut short is no failure; no file starts after the stop.
        if (l_dw == win::ERROR_OPERATION_ABORTED && Stopped()) continue;
        if (!FileFailed(SourceName(l_entries[l_i]), l_dw, L"")) {
            l_nLast = l_i;
            break;
        }
    }
    // What lies after the entry that ended the copy was never to be made: the deepest first.
    for (size_t l_i = l_entries.size(); l_i-- > l_nLast + 1;) {
        if (l_results[l_i] != win::ERROR_SUCCESS) continue;
        const std::string l_strHost = p_strTargetHost + "/" + l_entries[l_i].strHostRelative;
        if (l_entries[l_i].bDirectory)
            ::rmdir(l_strHost.c_str());
        else
            ::unlink(l_strHost.c_str());
    }
    for (auto& l_pTarget : l_targets) l_pTarget->FinishFolders();
    return true;
}

} // namespace qvfile
