#pragma once
// The record of the last save in Computer.ini: [Quovane] BackupTime and LocalHdBackupDir,
// [Misc] BackupComplete; and whether this machine is a backup replicator.

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace qvn {

class QvnBackupInfoData {
public:
    QvnBackupInfoData();

    void Read(const std::wstring& p_strIniPath);
    void Write(const std::wstring& p_strIniPath);
    // A failed write logs "Unable to write!" and goes on.
    void WriteBackupDate();
    void WriteLocalHdBackupDir();
    void WriteBackupComplete(bool p_bComplete);

    const std::wstring& GetLocalHdBackupDir() const { return m_strLocalHdBackupDir; }
    boost::posix_time::ptime GetBackupTime() const { return m_backupTime; }
    void SetBackupTime(const boost::posix_time::ptime& p_time) { m_backupTime = p_time; }

    static constexpr const wchar_t* kDefaultLocalHdBackupDir = L"d:\\Backup\\InstallationData";

private:
    std::wstring m_strIniPath;
    boost::posix_time::ptime m_backupTime;
    std::wstring m_strLocalHdBackupDir;
};

// [Quovane] BackupReplicator of Computer.ini (GetComputerIniPath) is 1.
bool IsBackupReplicator();

// Whether the target is the local-disk backup folder or lies below it, compared without case
// and by whole path elements ("...\InstallationData_old" is not below "...\InstallationData").
bool IsInLocalBackupFolder(const std::wstring& p_strTarget, const std::wstring& p_strLocalDir);

} // namespace qvn
