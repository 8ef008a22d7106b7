/*
 * Appends with std::list's push_back, which leaves iterators valid for a walk in progress.
 */
#include "backup/QVFileList.h"

QVFileList& QVFileList::operator=(const QVFileList& p_other) {
    // Otherwise clear() would empty the source as well.
    if (this == &p_other) return *this;
    clear();
    for (const QVFileListEntry& l_entry : p_other) push_back(l_entry);
    return *this;
}

void QVFileList::Insert(const QVFileListEntry& p_entry) {
    push_back(p_entry);
}
