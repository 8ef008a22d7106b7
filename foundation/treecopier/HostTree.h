#pragma once
// Inside the copy library: listing a folder tree on the host, below a root that the path map
// gave. Host links are not followed out of the tree: a link to a file inside it is listed as
// that file, any other link is left out.

#include "foundation/treecopier/CopyPlan.h"
#include "foundation/treecopier/NameFilter.h"

#include <string>
#include <vector>

namespace qvfile {

class HostTree {
public:
    // Appends the entries below p_strHostRoot. Returns a Win32 code; a folder inside the tree
    // that cannot be read fails the listing.
    static unsigned long List(const std::string& p_strHostRoot, const NameFilter& p_filter,
                              bool p_bRecurse, std::vector<CopyEntry>& p_out);
    // One file as an entry named p_strName.
    static unsigned long Stat(const std::string& p_strHostPath, CopyEntry& p_out);
    // Opens a file below the folder for reading; no element of the path may be a link.
    // Returns a descriptor, or -1 with errno set.
    static int OpenBeneath(int p_fdRoot, const std::string& p_strRelative);
    // Removes the tree below the host folder without following links (a link is removed, not
    // what it names); with p_bRemoveRoot the folder itself too.
    static unsigned long RemoveTree(const std::string& p_strHostRoot, bool p_bRemoveRoot);
};

} // namespace qvfile
