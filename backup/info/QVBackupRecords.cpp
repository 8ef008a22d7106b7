/*
 * Keeps the records of one save through BeforeSave, AtStart and AtEnd, called in that order.
 * BeforeSave gives m_data the ini path and the local backup folder that AtStart needs, and takes
 * the start time that AtEnd stores.
 */
#include "backup/info/QVBackupRecords.h"

#include "backup/info/BackupTime.h"
#include "backup/info/QVBackupInfoFile.h"

namespace qvn {

QVBackupRecords::QVBackupRecords(const std::wstring& p_strComputerIni)
    : m_strComputerIni(p_strComputerIni), m_startTime(boost::posix_time::not_a_date_time) {}

void QVBackupRecords::BeforeSave() {
    m_data.Read(m_strComputerIni);
    m_startTime = LocalTimeNow();
}

bool QVBackupRecords::IsReplicatedTarget(const std::wstring& p_strTarget) const {
    // The folder is compared first, so the replicator setting is read only for targets inside the
    // local backup folder.
    return IsInLocalBackupFolder(p_strTarget, m_data.GetLocalHdBackupDir()) && IsBackupReplicator();
}

void QVBackupRecords::AtStart(const std::wstring& p_strTarget) {
    if (!IsReplicatedTarget(p_strTarget)) return;
    std::wstring l_strInfo = QVBackupInfoFile::PathForTarget(p_strTarget);
    if (!l_strInfo.empty()) QVBackupInfoFile(l_strInfo).SetDataValid(false);
    m_data.WriteBackupComplete(false);
}

void QVBackupRecords::AtEnd(const std::wstring& p_strTarget, bool p_bSucceeded,
                            const std::wstring& p_strMachineNumber) {
    if (!p_bSucceeded) return; // what AtStart marked stays: invalid and incomplete
    // Read again because Write stores the backup folder too: it then puts back what the file holds
    // now, not what it held before the save.
    m_data.Read(m_strComputerIni);
    m_data.SetBackupTime(m_startTime);
    m_data.Write(m_strComputerIni);
    if (!IsReplicatedTarget(p_strTarget)) return;
    std::wstring l_strInfo = QVBackupInfoFile::PathForTarget(p_strTarget);
    // A target without a root has no info file, but BackupComplete is still written.
    if (!l_strInfo.empty()) {
        QVBackupInfoFile l_file(l_strInfo);
        l_file.SetBackupTime(m_data.GetBackupTime());
        l_file.SetDataValid(true);
        l_file.SetMachineNumber(p_strMachineNumber);
    }
    m_data.WriteBackupComplete(true);
}

} // namespace qvn
