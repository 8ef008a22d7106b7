#pragma once
// A save over an existing backup, built beside it: each folder the save writes at the top of
// its target (a section folder, the info folder; below a drive root, each folder directly
// under it) is written as a fresh sibling and swapped in at the end, so that a run that
// fails, is cancelled or is killed leaves the previous backup whole. Names on the target and
// the layout inside the folders stay as they are: only the place being written differs.
//
// Use: Recover in each folder that holds folders a run reads or writes, before anything lists
// them; AddFolder for each folder of the run; Staged for every place the run writes; then
// Commit when the run may replace the backup, else Discard (the destructor discards what was
// not committed).
//
// The swap: the new folders are complete; a journal naming them is written to each parent
// folder, flushed; then each old folder is renamed aside and its new one into its place; then
// the old folders and the journals go. A run killed between those renames is finished by the
// next Recover (the journal's new folders take their places); without a journal a half-built
// folder is removed and a folder renamed aside is put back: never neither.
//
// Threads: the sequence's thread only.

#include <string>
#include <vector>

class QVBackupSwap {
public:
    QVBackupSwap() = default;
    ~QVBackupSwap();
    QVBackupSwap(const QVBackupSwap&) = delete;
    QVBackupSwap& operator=(const QVBackupSwap&) = delete;

    // Finishes a swap stopped in p_strParent and removes what a stopped run left there.
    static void Recover(const std::wstring& p_strParent);
    // The folder that holds the folders of a run's target folder: the folder's parent, or a
    // drive or share root itself; empty for an FTP target. p_strFolder may end in "\".
    static std::wstring ParentOf(const std::wstring& p_strFolder);

    // One folder the run writes as a whole (a full Windows path). A folder inside one that is
    // already added is part of it; one that holds added folders takes their place.
    void AddFolder(const std::wstring& p_strFolder);
    bool Empty() const { return m_units.empty(); }
    // Where the run writes p_strPath: inside the new sibling of its folder; unchanged outside.
    std::wstring Staged(const std::wstring& p_strPath) const;

    // Puts the new folders in place. Returns a Win32 code; on failure the previous folders are
    // back in place, or the journal left behind lets the next run finish the swap.
    unsigned long Commit(std::wstring& p_strError);
    // Removes the new folders; the previous ones stay as they are.
    void Discard();

private:
    struct Unit {
        std::wstring strFolder; // without trailing "\"
        std::wstring strParent; // with trailing "\"
        std::wstring strName;
        std::wstring New() const;
        std::wstring Old() const;
    };
    static bool Inside(const std::wstring& p_strPath, const std::wstring& p_strFolder);
    unsigned long Undo(const std::vector<std::pair<const Unit*, bool>>& p_swapped,
                       std::wstring& p_strError);
    std::vector<std::wstring> Parents() const;

    std::vector<Unit> m_units;
    bool m_bDone = false;
};
