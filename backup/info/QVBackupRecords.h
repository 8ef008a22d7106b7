#pragma once
// How a save keeps its records: the last save's time and completeness in Computer.ini, and
// the backup-info file on the target drive of a backup replicator's local backup disk.
// The records tell the truth about the save: the time of a save is written only when it
// succeeded, and the data are marked valid and complete only then.

#include "backup/info/QvnBackupInfoData.h"

#include <string>

namespace qvn {

class QVBackupRecords {
public:
    explicit QVBackupRecords(const std::wstring& p_strComputerIni);

    // Before the save: reads the record and notes the start time.
    void BeforeSave();
    // At the start of the run: a local-disk backup of a replicator is marked invalid and
    // incomplete until it ends well.
    void AtStart(const std::wstring& p_strTarget);
    // At the end: on success the start time becomes the last save's time and, for a local-disk
    // backup of a replicator, the data are marked valid for the machine and complete.
    void AtEnd(const std::wstring& p_strTarget, bool p_bSucceeded,
               const std::wstring& p_strMachineNumber);

private:
    bool IsReplicatedTarget(const std::wstring& p_strTarget) const;

    std::wstring m_strComputerIni;
    QvnBackupInfoData m_data;
    boost::posix_time::ptime m_startTime;
};

} // namespace qvn
