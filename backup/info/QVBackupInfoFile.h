#pragma once
// "TolvekBackupData.inf" in the root of the drive a save goes to: [Backup Info] BackupTime,
// DataValid, MachineNumber (written here), BackupDir and CD2DataValid (read only).

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

class QVBackupInfoFile {
public:
    // Reads every key of the file (Load).
    explicit QVBackupInfoFile(const std::wstring& p_strFilePath);

    void Load();
    // Each stores its value and writes its key at once.
    void SetBackupTime(const boost::posix_time::ptime& p_time);
    void SetDataValid(bool p_bValid);
    void SetMachineNumber(const std::wstring& p_strNumber);

    const std::wstring& GetFilePath() const { return m_strFilePath; }
    // BackupDir; the file's folder + "\Backup" when the key is empty.
    const std::wstring& GetBackupDir() const { return m_strBackupDir; }
    const std::wstring& GetMachineNumber() const { return m_strMachineNumber; }
    boost::posix_time::ptime GetBackupTime() const { return m_backupTime; }
    bool IsDataValid() const { return m_bDataValid; }
    bool IsCd2DataValid() const { return m_bCd2DataValid; }

    static const std::wstring& GetFileName();
    // The file's place for a save target: the target's root as GetPathRoot gives it (a drive
    // or a share), then the file name. Empty when the target has no root.
    static std::wstring PathForTarget(const std::wstring& p_strTarget);

private:
    std::wstring m_strFilePath;
    std::wstring m_strBackupDir;
    std::wstring m_strMachineNumber;
    boost::posix_time::ptime m_backupTime;
    bool m_bDataValid = false;
    bool m_bCd2DataValid = false;
};
