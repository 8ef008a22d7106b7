/*
 * Replaces the previous backup folders with newly built ones by renaming, so that a stopped or
 * failed save does not leave a mix of both. The caller adds its folders, writes to the paths
 * Staged returns and then calls Commit, which records the swap in a journal per parent folder,
 * renames, and deletes the old folders last. Until then the destructor throws the new folders
 * away. Recover runs before the next build and uses the journal to decide between finishing a swap
 * and clearing up. The units and m_bDone, which marks the swap as settled, are the state the
 * methods share.
 */
#include "backup/QVBackupSwap.h"

#include "foundation/log/Log.h"
#include "foundation/treecopier/TempNames.h"
#include "foundation/treecopier/TestSeam.h"
#include "foundation/treecopier/TreeCopier.h"
#include "foundation/util/Paths.h"
#include "win/core/Errors.h"
#include "win/core/Handles.h"
#include "win/core/LastError.h"
#include "win/fs/FileOps.h"
#include "win/fs/Files.h"
#include "win/fs/Find.h"
#include "win/text/Encoding.h"

#include <algorithm>

namespace {

// The invalid value has all bits set, the directory bit too, so it is ruled out first; otherwise a
// missing path would count as a folder.
bool IsFolder(const std::wstring& p_strPath) {
    const win::DWORD l_dw = win::GetFileAttributes(p_strPath.c_str());
    return l_dw != win::INVALID_FILE_ATTRIBUTES && (l_dw & win::FILE_ATTRIBUTE_DIRECTORY);
}

// A missing folder is no error, and a failed removal is only logged. Callers that need the name
// free find out from the rename that follows.
void RemoveFolder(const std::wstring& p_strPath) {
    if (!IsFolder(p_strPath)) return;
    qvfile::TreeCopier l_tree;
    l_tree.Set(p_strPath);
    if (!l_tree.DeleteEx(true))
        QV_LOG_ERROR(L"Unable to remove " + p_strPath + L": " + l_tree.GetErrorMessage());
}

// Renames a folder; a Win32 code.
unsigned long Rename(const std::wstring& p_strFrom, const std::wstring& p_strTo) {
    return win::MoveFile(p_strFrom.c_str(), p_strTo.c_str()) ? win::ERROR_SUCCESS
                                                             : win::GetLastError();
}

// Brings a path to the form the comparisons and cuts below rely on: backslashes only and none at
// the end, so "D:/Backup/" becomes "D:\Backup". A path that is its own root keeps its separator.
std::wstring WithoutSeparator(std::wstring p_str) {
    std::replace(p_str.begin(), p_str.end(), L'/', L'\\');
    while (!p_str.empty() && p_str.back() == L'\\' && p_str != GetPathRoot(p_str)) p_str.pop_back();
    return p_str;
}

// The names in a folder (files or folders), without "." and "..".
std::vector<std::wstring> NamesIn(const std::wstring& p_strFolder, bool p_bFolders) {
    std::vector<std::wstring> l_names;
    win::WIN32_FIND_DATAW l_data;
    win::HANDLE l_hFind = win::FindFirstFile((p_strFolder + L"\\*").c_str(), &l_data);
    if (l_hFind == win::INVALID_HANDLE_VALUE) return l_names;
    do {
        const std::wstring l_strName = l_data.cFileName;
        if (l_strName == L"." || l_strName == L"..") continue;
        if (((l_data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) == p_bFolders)
            l_names.push_back(l_strName);
    } while (win::FindNextFile(l_hFind, &l_data));
    win::FindClose(l_hFind);
    return l_names;
}

// The journal of a swap: a folder holding an empty file named after each swapped folder. It
// is made under another name and renamed into place, so it is there whole or not at all,
// and it takes no room on a full drive.
unsigned long WriteJournal(const std::wstring& p_strParent,
                           const std::vector<std::wstring>& p_names) {
    const std::wstring l_strJournal = p_strParent + qvfile::SwapJournalName();
    const std::wstring l_strMaking = l_strJournal + L".~qvtmp";
    // A half-made journal from an earlier stop would make CreateDirectory fail.
    RemoveFolder(l_strMaking);
    if (!win::CreateDirectory(l_strMaking.c_str(), nullptr)) return win::GetLastError();
    for (const std::wstring& l_strName : p_names) {
        // CREATE_NEW fails on a name that is already there, so the names must be distinct within
        // one parent; AddFolder sees to that by refusing a folder it already covers.
        win::HANDLE l_h =
            win::CreateFile((l_strMaking + L"\\" + l_strName).c_str(), win::GENERIC_WRITE, 0,
                            nullptr, win::CREATE_NEW, win::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (l_h == win::INVALID_HANDLE_VALUE) {
            // Read before the clean-up, whose own calls can overwrite the last error.
            const unsigned long l_dw = win::GetLastError();
            RemoveFolder(l_strMaking);
            return l_dw;
        }
        win::CloseHandle(l_h);
    }
    if (!win::MoveFile(l_strMaking.c_str(), l_strJournal.c_str())) {
        const unsigned long l_dw = win::GetLastError();
        RemoveFolder(l_strMaking);
        return l_dw;
    }
    return win::ERROR_SUCCESS;
}

} // namespace

// Both helper names lie in the same parent as the folder itself, so the swap needs only renames
// within one directory and copies no data.
std::wstring QVBackupSwap::Unit::New() const {
    return strParent + qvfile::NewFolderName(strName);
}

std::wstring QVBackupSwap::Unit::Old() const {
    return strParent + qvfile::OldFolderName(strName);
}

// Drops a build that was not committed. Exceptions stop here, because one leaving a destructor
// while another is unwinding ends the program.
QVBackupSwap::~QVBackupSwap() {
    try {
        Discard();
    } catch (...) {
    }
}

// "D:\Backup\Daily" gives "D:\Backup\", with the separator kept so that names can be appended
// directly. A root gives itself, and an empty result means that the folder cannot be swapped.
std::wstring QVBackupSwap::ParentOf(const std::wstring& p_strFolder) {
    std::wstring l_strFolder = WithoutSeparator(p_strFolder);
    std::wstring l_strRoot = GetPathRoot(l_strFolder);
    // FTP targets are written in place, file by file.
    if (l_strRoot.empty() || win::text::EqualNoCase(l_strFolder.substr(0, 3), L"ftp"))
        return std::wstring();
    if (l_strFolder == l_strRoot) return l_strRoot;
    return l_strFolder.substr(0, l_strFolder.rfind(L'\\') + 1);
}

// Compares without case and then looks at the next character, so "D:\Backup2" is not inside
// "D:\Backup" although it starts with it. A folder counts as inside itself.
bool QVBackupSwap::Inside(const std::wstring& p_strPath, const std::wstring& p_strFolder) {
    if (p_strPath.size() < p_strFolder.size()) return false;
    if (!win::text::EqualNoCase(p_strPath.substr(0, p_strFolder.size()), p_strFolder)) return false;
    return p_strPath.size() == p_strFolder.size() || p_strPath[p_strFolder.size()] == L'\\' ||
           p_strPath[p_strFolder.size()] == L'/';
}

// Keeps the units free of overlap: a folder within a known unit is skipped, and a new outer folder
// pushes out the units it contains. Adding "D:\B\Daily" and then "D:\B" leaves only "D:\B". Roots
// are left out, as they cannot be renamed. Add all folders before calling Staged, since a later
// outer folder changes where earlier paths belong.
void QVBackupSwap::AddFolder(const std::wstring& p_strFolder) {
    const std::wstring l_strParent = ParentOf(p_strFolder);
    const std::wstring l_strFolder = WithoutSeparator(p_strFolder);
    if (l_strParent.empty() || l_strFolder == GetPathRoot(l_strFolder)) return;
    for (const Unit& l_unit : m_units)
        if (Inside(l_strFolder, l_unit.strFolder)) return;
    m_units.erase(
        std::remove_if(m_units.begin(), m_units.end(),
                       [&](const Unit& p_unit) { return Inside(p_unit.strFolder, l_strFolder); }),
        m_units.end());
    m_units.push_back({l_strFolder, l_strParent, l_strFolder.substr(l_strParent.size())});
}

// Swaps the unit's part of the path for its new folder and keeps the rest: with the unit
// "D:\Backup\Daily", "D:\Backup\Daily\a\b.txt" becomes New() plus "\a\b.txt". A path outside the
// units comes back unchanged and is written in place.
std::wstring QVBackupSwap::Staged(const std::wstring& p_strPath) const {
    for (const Unit& l_unit : m_units)
        if (Inside(p_strPath, l_unit.strFolder))
            return l_unit.New() + p_strPath.substr(l_unit.strFolder.size());
    return p_strPath;
}

// Each parent once, ignoring case, since units with the same parent share one journal.
std::vector<std::wstring> QVBackupSwap::Parents() const {
    std::vector<std::wstring> l_parents;
    for (const Unit& l_unit : m_units)
        if (std::none_of(l_parents.begin(), l_parents.end(), [&](const std::wstring& p_str) {
                return win::text::EqualNoCase(p_str, l_unit.strParent);
            }))
            l_parents.push_back(l_unit.strParent);
    return l_parents;
}

// The order matters: all new folders exist before a journal is written, all journals are written
// before the first rename, and no old folder is deleted until each unit is in place. Up to that
// last point Undo can still go back. Without units, as on a disc save, it changes nothing and
// reports success.
unsigned long QVBackupSwap::Commit(std::wstring& p_strError) {
    if (m_bDone) return win::ERROR_SUCCESS;
    // A folder the run wrote nothing into still replaces the old one: the save found nothing.
    for (const Unit& l_unit : m_units)
        if (!IsFolder(l_unit.New()) && !qvfile::TreeCopier::CreateDirectoryWithPath(l_unit.New())) {
            p_strError = L"Unable to create " + l_unit.New();
            Discard();
            return win::ERROR_PATH_NOT_FOUND;
        }
    const std::vector<std::wstring> l_parents = Parents();
    for (const std::wstring& l_strParent : l_parents) {
        std::vector<std::wstring> l_names;
        for (const Unit& l_unit : m_units)
            if (win::text::EqualNoCase(l_unit.strParent, l_strParent))
                l_names.push_back(l_unit.strName);
        const unsigned long l_dw = WriteJournal(l_strParent, l_names);
        if (l_dw != win::ERROR_SUCCESS) {
            p_strError = L"Unable to write " + l_strParent + qvfile::SwapJournalName() + L" (" +
                         std::to_wstring(l_dw) + L")";
            // The journals go before the new folders. A stop in between then leaves new folders
            // without a journal, which Recover removes; with a journal it would put them in place.
            for (const std::wstring& l_str : l_parents)
                RemoveFolder(l_str + qvfile::SwapJournalName());
            Discard();
            return l_dw;
        }
    }

    std::vector<std::pair<const Unit*, bool>> l_swapped; // and whether it had an old folder
    for (const Unit& l_unit : m_units) {
        const bool l_bHadOld = IsFolder(l_unit.strFolder);
        unsigned long l_dw = win::ERROR_SUCCESS;
        if (l_bHadOld) {
            // A rename onto an existing folder fails, so the name has to be free.
            RemoveFolder(l_unit.Old()); // one an earlier run could not remove
            l_dw = Rename(l_unit.strFolder, l_unit.Old());
        }
        if (l_dw == win::ERROR_SUCCESS) {
            // Between the two renames the folder does not exist under its own name. After a stop
            // here Recover finds the journal and the new folder, and completes the second rename.
            qvfile::seam::Reach(qvfile::seam::Point::Swap);
            l_dw = Rename(l_unit.New(), l_unit.strFolder);
            // This unit is not in l_swapped yet, so Undo would not restore it. The result is not
            // stored, and l_dw keeps the error that caused the failure.
            if (l_dw != win::ERROR_SUCCESS && l_bHadOld) Rename(l_unit.Old(), l_unit.strFolder);
        }
        if (l_dw != win::ERROR_SUCCESS) {
            p_strError = L"Unable to put " + l_unit.strFolder + L" in place (" +
                         std::to_wstring(l_dw) + L")";
            Undo(l_swapped, p_strError);
            return l_dw;
        }
        l_swapped.emplace_back(&l_unit, l_bHadOld);
    }
    for (const auto& l_done : l_swapped)
        if (l_done.second) RemoveFolder(l_done.first->Old());
    for (const std::wstring& l_strParent : l_parents)
        RemoveFolder(l_strParent + qvfile::SwapJournalName());
    m_bDone = true;
    return win::ERROR_SUCCESS;
}

// Takes back the finished renames: each new folder returns to its build name, which frees the
// place for the old one. If the first rename fails the second is not tried, as the name is still
// taken. The return value is success either way; Commit reports its own error code.
unsigned long QVBackupSwap::Undo(const std::vector<std::pair<const Unit*, bool>>& p_swapped,
                                 std::wstring& p_strError) {
    bool l_bBack = true;
    for (auto l_it = p_swapped.rbegin(); l_it != p_swapped.rend(); ++l_it) {
        const Unit& l_unit = *l_it->first;
        if (Rename(l_unit.strFolder, l_unit.New()) != win::ERROR_SUCCESS ||
            (l_it->second && Rename(l_unit.Old(), l_unit.strFolder) != win::ERROR_SUCCESS))
            l_bBack = false;
    }
    if (!l_bBack) {
        // The journal stays: the next run finishes the swap instead of leaving a mix.
        p_strError += L"; the next save or restore finishes it";
        // Keeps the destructor from deleting the new folders, which Recover still needs to finish
        // the swap.
        m_bDone = true;
        return win::ERROR_SUCCESS;
    }
    for (const std::wstring& l_strParent : Parents())
        RemoveFolder(l_strParent + qvfile::SwapJournalName());
    Discard();
    return win::ERROR_SUCCESS;
}

// Settles the swap for good: once it has run, a later Commit or the destructor does nothing more.
void QVBackupSwap::Discard() {
    if (m_bDone) return;
    m_bDone = true;
    for (const Unit& l_unit : m_units) RemoveFolder(l_unit.New());
}

// Expects a parent as ParentOf returns it, with its trailing separator. It must run before a build
// starts below that parent, because it would take the build's new folders for leftovers and remove
// or install them.
void QVBackupSwap::Recover(const std::wstring& p_strParent) {
    if (p_strParent.empty() || !IsFolder(p_strParent)) return;
    const std::wstring l_strJournal = p_strParent + qvfile::SwapJournalName();
    if (IsFolder(l_strJournal)) {
        // The new folders were complete when the journal was written: they take their places.
        bool l_bFinished = true;
        const std::vector<std::wstring> l_names = NamesIn(l_strJournal, false);
        for (const std::wstring& l_strName : l_names) {
            const Unit l_unit{p_strParent + l_strName, p_strParent, l_strName};
            // No new folder means that this unit was already swapped before the stop.
            if (!IsFolder(l_unit.New())) continue;
            // Both folders present means that this unit's swap had not begun; if only the new one
            // is there, the old one is already aside and the second rename is enough.
            if (IsFolder(l_unit.strFolder)) {
                RemoveFolder(l_unit.Old());
                if (Rename(l_unit.strFolder, l_unit.Old()) != win::ERROR_SUCCESS) {
                    l_bFinished = false;
                    continue;
                }
            }
            if (Rename(l_unit.New(), l_unit.strFolder) != win::ERROR_SUCCESS) {
                Rename(l_unit.Old(), l_unit.strFolder);
                l_bFinished = false;
            }
        }
        if (!l_bFinished) {
            QV_LOG_ERROR(L"Unable to finish the swap recorded in " + l_strJournal);
            // The journal stays for another try. Going on would reach the clean-up below, which
            // deletes new folders that are still waiting for their place.
            return;
        }
        // Old folders go only once each recorded name is in place, and the journal goes after
        // them, so a stop in here just repeats this step.
        for (const std::wstring& l_strName : l_names)
            RemoveFolder(p_strParent + qvfile::OldFolderName(l_strName));
        RemoveFolder(l_strJournal);
        QV_LOG_MESSAGE(0, L"Finished the swap of a stopped save in " + p_strParent);
    }
    // Without a journal: a half-built folder goes, a folder renamed aside comes back.
    RemoveFolder(l_strJournal + L".~qvtmp");
    // NamesIn adds its own separator, hence the cut. It returns a finished list with the search
    // closed, so the loop can delete and rename entries in the same folder.
    for (const std::wstring& l_strName :
         NamesIn(p_strParent.substr(0, p_strParent.size() - 1), true)) {
        // An empty result marks a name that does not come from a swap; such folders are left
        // alone.
        if (qvfile::SwappedFolderOf(l_strName).empty()) continue;
        const std::wstring l_strPath = p_strParent + l_strName;
        const std::wstring l_strFolder = p_strParent + qvfile::SwappedFolderOf(l_strName);
        // A new folder without a journal was never committed, and an old one whose folder exists
        // has been replaced, so both go. An old one whose folder is missing is the remaining copy
        // and gets its name back.
        if (qvfile::IsNewFolderName(l_strName) || IsFolder(l_strFolder))
            RemoveFolder(l_strPath);
        else
            Rename(l_strPath, l_strFolder);
        QV_LOG_MESSAGE(0, L"Cleared what a stopped save left: " + l_strPath);
    }
}
