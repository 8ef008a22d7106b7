#pragma once
// The backup job: collects what a save or a restore moves (file and folder entries, registry
// keys), names the place of each in the backup, and copies them to or from the target.
//
// Use: any number of AddFile and AddRegEntry, then one SaveAll or RestoreAll; Clear empties
// the job for reuse. Every operation the run calls on itself is virtual, so the older layout
// (QVBackupCompatibility) and the logging decorator (QVBackupLog) change the whole run.
//
// Threads: everything runs on the sequence's (user-interface) thread except GetStatus and
// SetCancel, which the save's monitor thread calls while a run is going on.

#include "backup/QVFileList.h"

#include <atomic>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace qvfile {
class GAbstractFile;
} // namespace qvfile

namespace burn {
class BurnerInterface;
} // namespace burn

class QVBackupSwap;

class QVBackup {
public:
    // Ends a run on a cancel, an Abort or a failure the job cannot go on from. Making one
    // writes an error entry to the log (the text given, or "Unknown Error").
    class XCancel {
    public:
        XCancel();
        explicit XCancel(const std::wstring& p_strText);
    };

    // One registry key saved or restored as a hive file.
    struct RegEntryType {
        std::wstring strRoot;     // name of the predefined root key
        std::wstring strSubkey;   // path below the root
        std::wstring strBaseName; // base of the hive file names (the section name)
        std::wstring strFolder;   // folder of the hive files (the section folder)
    };
    using RegEntryList = std::list<RegEntryType>;

    // One copy object and the folder it is copied into.
    struct FinalQueueEntry {
        std::unique_ptr<qvfile::GAbstractFile> pObjectToCopy;
        std::wstring strTarget;
    };

    // What a run tells its caller. Only Complete may be recorded as a valid backup.
    enum class RunResult {
        Complete,   // every object copied, the registry part done, the disc burned
        Incomplete, // the run went to its end, but objects were skipped after errors
        Failed      // the run stopped: missing drive, Abort, cancel, failed registry part
    };

    QVBackup();
    // Clear, then net::IpAddressAdder::Clear: the temporary addresses the FTP entries' searches
    // added are forgotten (they stay on the adapters until the process ends).
    virtual ~QVBackup();
    QVBackup(const QVBackup&) = delete;
    QVBackup& operator=(const QVBackup&) = delete;

    // Queues one file, folder or pattern. p_strSource may carry exclusions after "|X". Throws
    // XCancel when source or target is empty or the FTP lookup is cancelled; any other failure
    // drops the entry.
    virtual void AddFile(const std::wstring& p_strSource, const std::wstring& p_strTarget,
                         const std::wstring& p_strFTP, int p_nFlags);
    void AddRegEntry(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                     const std::wstring& p_strBaseName, const std::wstring& p_strFolder);

    // The save run: copy every entry into the backup, save the registry keys and, for a CD
    // or DVD target, burn the staging folder. XCancel on a cancelled space question, a
    // staging folder or burner that fails; QVErrorInteractive when no staging folder can be
    // made. Over an existing backup the new one is built beside it (QVBackupSwap) and takes
    // its place only when the run is Complete or Incomplete: a Failed run, a cancel or an
    // exception leaves the previous backup as it was.
    [[nodiscard]] virtual RunResult SaveAll();
    // The restore run: copy every entry back onto the machine, then restore the registry
    // keys, unless the copy failed. A save of the same target stopped in its swap is
    // finished first.
    [[nodiscard]] RunResult RestoreAll();

    // The place of a source inside the backup: the backup layout on disk. Throws a
    // QVErrorInteractive naming the source when it has no drive, share or FTP root.
    virtual std::wstring GetBackupFileName(const std::wstring& p_strSource,
                                           const std::wstring& p_strTarget,
                                           const std::wstring& p_strFTP,
                                           const std::wstring& p_strSubdir);
    // Copies every built copy object; false when the target drive is missing or the loop was
    // left early (Abort, cancel, failure, a full target even when ignored). Skipped objects
    // mark the run incomplete.
    virtual bool CopyAllFiles();
    // The registry part: every queued key into its hive file, and back.
    virtual bool SaveAllRegEntries();
    virtual bool RestoreAllRegEntries();
    // The folder a copy object is copied into.
    virtual std::wstring CreateTargetName(const QVFileListEntry& p_entry,
                                          const std::wstring& p_strSource, bool p_bRestore,
                                          bool p_bIsFolder);
    // Bytes of all built copy objects.
    virtual double TreeSize();

    // The place of an entry in the backup, the same rule for a save and a restore: with flag
    // 0x10 its last path element directly in strTargetDir, otherwise GetBackupFileName.
    std::wstring GetEntryBackupName(const QVFileListEntry& p_entry);

    // The status text for display: user and password of an address are never part of it.
    std::wstring GetStatus();
    // A cancel also stops the copy object that is running, without waiting for it to end.
    void SetCancel(bool p_bCancel);
    int GetProgress() const { return m_nProgress; }
    void SetVolumeName(const std::wstring& p_strName) { m_strVolumeName = p_strName; }
    const std::wstring& GetVolumeName() const { return m_strVolumeName; }

    // Empties the job for reuse; deletes a staging folder the job made.
    void Clear();

    const QVFileList& GetFileList() const { return m_FileList; }
    const RegEntryList& GetRegEntries() const { return m_RegEntries; }
    const std::wstring& GetStagingDir() const { return m_strStagingDir; }
    bool IsTargetOnCd() const { return m_bTargetOnCd; }

    static int GetCopyOptions(int p_nFlags);
    static bool IsCdDrive(const std::wstring& p_strPath);
    static bool HasWildcards(const std::wstring& p_strPath);
    // The hive numbers of the records in order: from 1, starting again at 1 whenever the base
    // name differs from the record before; every record takes its number.
    static std::deque<int> NumberRegEntries(const RegEntryList& p_entries);

protected:
    // Builds m_FinalQueue from m_FileList.
    void CreateFileList(bool p_bRestore);
    // The copy object for a source: a file, a folder tree or a filtered folder level; null
    // when there is nothing to copy. Owned by the caller.
    virtual std::unique_ptr<qvfile::GAbstractFile>
    CreateFileOperationClass(const std::wstring& p_strFileName, const std::wstring& p_strExclusion);
    void ClearFinalQueue();
    // Abort/Retry/Ignore after a copy error: true for Retry, false for Ignore, XCancel for Abort.
    bool AskOnError(const std::wstring& p_strText);
    void CheckDriveSpace(double p_dBytesNeeded);

    // FTP entries: fills strURL with the device's Ftp:// address. Throws XCancel when the
    // user cancels, anything else to drop the entry.
    virtual void AddFtpEntry(const std::wstring& p_strFTP, QVFileListEntry& p_entry);
    // Replaces every INDIRECT entry of m_FileList by the entries of its list and the list
    // file itself, saved into the backup and read back from it by the restore. A missing
    // list, or lines refused (260 characters or more, climbing above the list's root), ask
    // OK/Cancel (Cancel: XCancel) and mark the run incomplete; an optional list that is
    // missing is dropped silently. A list its own chain of lists holds is not read again.
    // Any other failure ends the run with an XCancel that carries its text.
    virtual void ResolveIndirectEntries(bool p_bRestore);
    // The burner of a disc save: burn::CreateBurner, the one the machine's settings choose.
    virtual std::shared_ptr<burn::BurnerInterface> MakeBurner();

    void SetStatus(const std::wstring& p_strStatus);
    void MarkIncomplete() { m_bIncomplete = true; }
    // The root of the last target folder, as a path the drive calls take ("D:\").
    std::wstring GetTargetRootPath() const;
    // The folder a run writes its hive files of p_strFolder into: the staging tree on a disc
    // save, the new backup beside the old one on a save over it.
    std::wstring HiveFolder(const std::wstring& p_strFolder) const;

    std::shared_ptr<burn::BurnerInterface> m_pBurner; // guarded by m_mutex
    std::atomic<bool> m_bCancel{false};
    std::wstring m_strStatus; // guarded by m_mutex
    int m_nProgress = 0;
    std::wstring m_strStagingDir; // with trailing '\'
    bool m_bBurn = false;
    std::wstring m_strTargetRoot; // without trailing '\'
    QVFileList m_FileList;
    std::deque<FinalQueueEntry> m_FinalQueue;
    RegEntryList m_RegEntries;
    bool m_bRestore = false;
    bool m_bTargetOnCd = false;
    std::wstring m_strVolumeName = L"Quovane";
    bool m_bIncomplete = false;
    bool m_bStagingOwned = false;                // m_strStagingDir was made by this job
    QVBackupSwap* m_pSwap = nullptr;             // the save's build, while SaveAll runs
    qvfile::GAbstractFile* m_pRunning = nullptr; // guarded by m_mutex: the copy running
    mutable std::mutex m_mutex;

private:
    // Fetches, converts and reads one list, queueing its entries and the list file.
    void ReadIndirectList(const QVFileListEntry& p_list, bool p_bRestore);
    void PrepareStagingFolder();
    void DeleteStagingFolder();
    void Burn();
    bool WaitForCopy(qvfile::GAbstractFile& p_object, const std::wstring& p_strTarget);
    // The folders that hold the run's target folders, where a stopped swap is finished first.
    void RecoverTargets();
    // Makes each folder the save writes at the top of its target a folder of the build and
    // moves the copy objects' targets into it.
    void BuildBeside(QVBackupSwap& p_swap);
};
