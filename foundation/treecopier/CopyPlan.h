#pragma once
// Inside the copy library: what Set found, the list a copy works through.

#include "foundation/treecopier/FtpAddress.h"

#include <ctime>
#include <string>
#include <vector>

namespace qvfile {

struct CopyEntry {
    std::wstring strRelative;    // below the root, "\" between elements
    std::string strHostRelative; // the same in stored names: host (UTF-8) or server names, "/"
    bool bDirectory = false;
    unsigned long long nSize = 0;
    struct timespec mtime = {0, 0};
    struct timespec atime = {0, 0};
    unsigned nMode = 0;        // host mode bits, which keep the Windows attributes; 0 on FTP
    std::string strLinkTarget; // a host link to a file inside the tree: the file it names
    bool bRefused = false;     // a server name that could leave the target: never copied
};

class CopyPlan {
public:
    enum class Kind { None, Local, Ftp };

    Kind kind = Kind::None;
    std::wstring strGiven;    // the path as given to Set
    std::wstring strWinRoot;  // local: the Windows folder that holds the entries
    FtpAddress ftp;           // FTP: the folder that holds the entries
    bool bSingleFile = false; // a file object: one entry, directly in the root
    // Folders come before their contents; the files of one folder lie together.
    std::vector<CopyEntry> entries;

    void Clear() { *this = CopyPlan(); }
    unsigned long long TotalBytes() const;
    unsigned long long FileCount() const;
};

} // namespace qvfile
