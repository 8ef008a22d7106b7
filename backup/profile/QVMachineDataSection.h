#pragma once
// One profile section turned into work for the backup job: the files, folders and lists it
// names, its registry keys, the programs it runs and the server shares it logs on to.
//
//   QVMachineDataSection l_section;
//   l_section.SetZipped(l_config.UseZip());
//   l_section.Read(GetQvnIniPath(), L"Visu");       // logs on to its servers first
//   l_section.Save(L"D:\\Backup\\", l_pJob);        // queues; the job runs once for all
//   ... or l_section.Restore(L"D:\\Backup\\", l_pJob); // queues and runs the job at once
//
// Items holding '{' are expanded over the machine numbers of the local Computer.ini, one entry
// per machine (and per type extension when the item holds '_'); an expansion the finders
// refuse adds nothing and is logged.
//
// A save deletes nothing: the job builds the new section folder beside the old one and swaps
// it in only at the end of a good run, so a cancelled or failed save keeps the last backup.
//
// Process-wide: the five server logon slots (a server already connected keeps its slot,
// DisconnectServers frees them all) and the queue of MSG_AFTER_ENTIRE_INST texts. Both, like
// everything here, belong to the sequence's thread.

#include "backup/QVFileList.h"

#include <list>
#include <map>
#include <memory>
#include <string>

class QVBackup;
class SectionValues;

namespace MachineConfig {
class QVMachineNumbers;
} // namespace MachineConfig

class QVMachineDataSection {
public:
    struct RegEntryType {
        std::wstring strHkey;   // root key name, "HKEY_LOCAL_MACHINE"
        std::wstring strRegKey; // subkey below it
    };

    struct NoCaseLess {
        bool operator()(const std::wstring& p_a, const std::wstring& p_b) const;
    };
    // Server name -> the temporary address it was reached at.
    using ServerMap = std::map<std::wstring, std::wstring, NoCaseLess>;

    // Restore's results.
    static constexpr int kRestoreDone = 0;
    static constexpr int kRestoreFailed = 2;

    QVMachineDataSection();
    ~QVMachineDataSection();
    QVMachineDataSection(const QVMachineDataSection&) = delete;
    QVMachineDataSection& operator=(const QVMachineDataSection&) = delete;

    // After a restore, adapt the machine-number dependent files, ini entries and database
    // values of the restored data to the running machine.
    void SetImportMode(bool p_bImport) { m_bImportMode = p_bImport; }
    // The section folder is "<name>.zip\".
    void SetZipped(bool p_bZipped) { m_bZipped = p_bZipped; }

    // Reads the section: server logons, path keys, registry keys, programs, and the message
    // for the end of the whole restore. A missing file or section reads as empty. In the
    // [Indirect] section of a converted list the path keys go on past suffix 9 while any
    // kind has a key with the next suffix.
    void Read(const std::wstring& p_strIniPath, const std::wstring& p_strSection);

    // Queues every entry and registry key into the job below the section folder, then runs
    // EXEC_BEFORE_SAVE. Returns 0; the job runs later, once for all sections. An XCancel of
    // the job's AddFile (an empty path, a cancelled FTP lookup) passes on.
    int Save(const std::wstring& p_strBackupFolder, QVBackup* p_pJob);
    // Runs EXEC_BEFORE_RESTORE, queues as Save does, runs the job's RestoreAll, adapts the data
    // in import mode, runs EXECUTE. kRestoreDone only after a Complete run; kRestoreFailed
    // otherwise: an exception of the run (a QVErrorInteractive is shown first) or a Failed run
    // skips the rest, an Incomplete one still adapts and runs EXECUTE.
    int Restore(const std::wstring& p_strBackupFolder, QVBackup* p_pJob);

    // The oldest queued MSG_AFTER_ENTIRE_INST text, removed; "" when none is queued.
    static std::wstring PopMessageAfterEntireInst();
    // Ends every server logon the sections made and frees the slots.
    static void DisconnectServers();
    // Seconds a section program may run before it is ended (600).
    static void SetProgramTimeout(int p_nSeconds);

    // The section folder below a backup folder: "<folder>\<name>\" or "<folder>\<name>.zip\".
    std::wstring GetSectionFolder(const std::wstring& p_strBackupFolder) const;
    const std::wstring& GetSection() const { return m_strSection; }
    const QVFileList& GetFileList() const { return m_FileList; }
    const std::list<RegEntryType>& GetRegEntries() const { return m_RegEntries; }
    const std::wstring& GetExecute() const { return m_strExecute; }
    const std::wstring& GetExecBeforeSave() const { return m_strExecBeforeSave; }
    const std::wstring& GetExecBeforeRestore() const { return m_strExecBeforeRestore; }
    const ServerMap& GetServerMap() const { return m_ServerMap; }

    // The program and its arguments as CreateProcess cuts a command line: a quoted program
    // ends at its closing quote; an unquoted one at the first blank after which the text
    // before names an existing file (as is, or with ".exe"), else at the first blank.
    static void SplitProgramLine(const std::wstring& p_strLine, std::wstring& p_strProgram,
                                 std::wstring& p_strArguments);

private:
    // The items of a value, each without the blanks and tabs before it: a profile written by
    // hand as "C:\Data; D:\Log" names D:\Log, as no path or server name begins with a blank.
    // An item's end is kept: a converted list's path may end in one.
    static std::list<std::wstring> SplitItems(const std::wstring& p_strValue);
    void ReadPathKeys(const SectionValues& p_values);
    // Appends one value's items with the kind's flags.
    void AddItems(const std::wstring& p_strValue, int p_nFlags, const std::wstring& p_strFtp);
    void AddRegEntry(const std::wstring& p_strHkey, const std::wstring& p_strRegKey);
    // "\\name\..." with a name of the server map gets the name's temporary address.
    std::wstring ApplyServerMap(const std::wstring& p_strItem) const;
    void LogOnToServers(const std::wstring& p_strItems);
    void Queue(const std::wstring& p_strFolder, QVBackup& p_job) const;
    // Import mode: the restored data adapted to the running machine's numbers; false, logged,
    // when that could not be done.
    bool AdaptToMachine(const std::wstring& p_strBackupFolder) const;
    const MachineConfig::QVMachineNumbers& MachineNumbers();
    // Runs a section program and waits for it; a failure is only logged.
    static void ExecProgram(const std::wstring& p_strText);

    std::wstring m_strSection;
    bool m_bImportMode = false;
    std::list<RegEntryType> m_RegEntries;
    QVFileList m_FileList;
    std::wstring m_strExecute;
    ServerMap m_ServerMap;
    bool m_bZipped = false;
    std::wstring m_strExecBeforeSave;
    std::wstring m_strExecBeforeRestore;
    std::unique_ptr<MachineConfig::QVMachineNumbers> m_pNumbers; // read when first needed
};
