#pragma once
// The queued entries of a profile section or of a backup job, in the order they were queued.

#include "backup/QVFileListEntry.h"

#include <list>

class QVFileList : public std::list<QVFileListEntry> {
public:
    QVFileList() = default;
    QVFileList(const QVFileList&) = default;
    // Empties this list, then appends every entry of the other one in order.
    QVFileList& operator=(const QVFileList& p_other);

    // Queues an entry at the end. Indirect lists are resolved by walking the list from its head
    // while appending the entries they name, so every entry queued is reached exactly once.
    void Insert(const QVFileListEntry& p_entry);
};
