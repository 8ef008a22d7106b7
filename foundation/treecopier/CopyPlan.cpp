/*
 * Walks the entries afresh at each call; folders count in neither sum, while refused names add
 * their bytes but no file.
 */
#include "foundation/treecopier/CopyPlan.h"

namespace qvfile {

unsigned long long CopyPlan::TotalBytes() const {
    unsigned long long l_n = 0;
    for (const auto& l_e : entries)
        if (!l_e.bDirectory) l_n += l_e.nSize;
    return l_n;
}

unsigned long long CopyPlan::FileCount() const {
    unsigned long long l_n = 0;
    for (const auto& l_e : entries)
        if (!l_e.bDirectory && !l_e.bRefused) ++l_n;
    return l_n;
}

} // namespace qvfile
