#pragma once
// Inside the copy library: writing files and folders below a target folder on the host.
// Names are found without regard to case in folders that were there before, as Windows finds
// them; the folders of the path are opened one by one without following links, so nothing is
// written through a link. In a folder that was there before the copy, a file is written under
// a temporary name and takes its name only once it is complete, so a copy that fails, is
// stopped or is killed never leaves a half-written file under a file's name there, nor harms
// the file it was to replace. In a folder the copy made itself there is nothing to keep: a
// file is written under its name, and removed again when it fails.

#include "win/fs/DriveRoom.h"

#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace qvfile {

class HostTarget {
public:
    // p_room: the room of the target's drive, which a drive that fills runs out of.
    HostTarget(unsigned p_nOptions, win::fs::DriveRoom p_room);
    ~HostTarget();
    HostTarget(const HostTarget&) = delete;
    HostTarget& operator=(const HostTarget&) = delete;

    // The host folder that receives the copy; it must exist. p_bMade: the copy made it.
    unsigned long Open(const std::string& p_strHostRoot, bool p_bMade);
    // Makes the folder below the root (elements "/" separated, host names), with the source's
    // mode and times to be set once its contents are written. Here and in CreateFile a device
    // name ("aux.c", "NUL") fails as Windows fails it: ERROR_FILE_NOT_FOUND as the last
    // element, ERROR_PATH_NOT_FOUND as a folder on the way.
    unsigned long MakeFolder(const std::string& p_strRelative, unsigned p_nMode,
                             const struct timespec& p_atime, const struct timespec& p_mtime);

    // Opens a new file for p_strRelative under the copy options, under a temporary name in its
    // folder, with the mode bits p_nMode it is to have where the process's umask leaves them.
    // p_bSkip: the options keep the existing file, or it is the source itself (p_pSource, when
    // known); no descriptor is opened then. An existing file held open by the program without
    // write or delete sharing fails with ERROR_SHARING_VIOLATION.
    unsigned long CreateFile(const std::string& p_strRelative, const struct timespec& p_mtime,
                             unsigned p_nMode, const struct stat* p_pSource, int& p_fd,
                             bool& p_bSkip);
    // How many of p_nBytes more the target's drive has room for.
    unsigned long long Room(unsigned long long p_nBytes) const { return m_room.Fits(p_nBytes); }
    bool RoomIsLimited() const { return m_room.IsLimited(); }
    // Closes the file opened last. With p_bOk its mode and times are set, it is flushed when
    // it replaces a file, and it takes its name in one step, replacing the old file; otherwise
    // (or when any of that fails) the temporary file goes and an old file stays as it was.
    unsigned long FinishFile(int p_fd, bool p_bOk, unsigned p_nMode, const struct timespec& p_atime,
                             const struct timespec& p_mtime);
    // Sets the modes and times of the folders made; call once at the end.
    void FinishFolders();

private:
    struct Level {
        std::string strGiven;  // the element as the source names it
        std::string strStored; // as it is stored in the target
        std::string strHost;   // the folder's host path
        bool bMade = false;    // made by this copy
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
    win::fs::DriveRoom m_room;
    std::vector<Level> m_chain; // [0] is the root
    std::vector<Folder> m_folders;
    // The file being written, in the current folder: its name, its temporary name (also as a
    // host path, which keeps it from being taken for a leftover) and whether it replaces one.
    std::string m_strOpenName;
    std::string m_strTempName;
    std::string m_strTempHost;
    bool m_bReplaces = false;
    unsigned m_nCreatedMode = 0; // the open file's mode bits
    int m_nUmask = -1;           // the process's, read once; -1 when unknown
};

} // namespace qvfile
