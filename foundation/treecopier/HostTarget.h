#pragma once
// Inside the copy library: writing files and folders below a target folder on the host.
// Names are found without regard to case in folders that were there before, as Windows finds
// them; the folders of the path are opened one by one without following links, so nothing is
// written through a link.

#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace qvfile {

class HostTarget {
public:
    explicit HostTarget(unsigned p_nOptions);
    ~HostTarget();
    HostTarget(const HostTarget&) = delete;
    HostTarget& operator=(const HostTarget&) = delete;

    // The host folder that receives the copy; it must exist.
    unsigned long Open(const std::string& p_strHostRoot);
    // Makes the folder below the root (elements "/" separated, host names), with the source's
    // mode and times to be set once its contents are written.
    unsigned long MakeFolder(const std::string& p_strRelative, unsigned p_nMode,
                             const struct timespec& p_atime, const struct timespec& p_mtime);

    // Opens the file p_strRelative for writing under the copy options. p_bSkip: the options
    // keep the existing file, or it is the source itself (p_pSource, when known); no
    // descriptor is opened then.
    unsigned long CreateFile(const std::string& p_strRelative, const struct timespec& p_mtime,
                             const struct stat* p_pSource, int& p_fd, bool& p_bSkip);
    // Closes the file opened last: with p_bOk its mode and times are set, else it is removed.
    unsigned long FinishFile(int p_fd, bool p_bOk, unsigned p_nMode, const struct timespec& p_atime,
                             const struct timespec& p_mtime);
    // Sets the modes and times of the folders made; call once at the end.
    void FinishFolders();

private:
    struct Level {
        std::string strGiven;  // the element as the source names it
        std::string strStored; // as it is stored in the target
        int fd = -1;
        bool bLoaded = false;                                // names read (or the folder is new)
        std::unordered_map<std::wstring, std::string> names; // upper-cased -> stored
    };
    struct Folder {
        std::string strStored; // stored path below the root
        unsigned nMode;
        struct timespec atime, mtime;
    };

    unsigned long Enter(const std::vector<std::string>& p_elements, size_t p_nCount);
    const std::string* Lookup(Level& p_level, const std::string& p_strName);
    std::string StoredPath() const;

    unsigned m_nOptions;
    std::vector<Level> m_chain; // [0] is the root
    std::vector<Folder> m_folders;
    std::string m_strOpenName; // the file being written, in the current folder
};

} // namespace qvfile
