#pragma once
// The light reader the main dialog uses to see whether a folder holds a backup: the machine
// data of its Info\Computer.ini, else of its PLC\Computer.txt (or Info\PLC\Computer.txt, where
// the save also puts it). Fixed names, whatever the program ini's InfoDir and PlcDir say.
//
//   cfg::QVMachineConfigBackup l_backup;
//   l_backup.Read(L"E:\\");
//   if (l_backup.HasMachineData()) ...
//
// Damaged or missing files read as their defaults; nothing is written.

#include "machineconfig/QVMachineConfigBasic.h"

#include <string>

namespace cfg {

class QVMachineConfigBackup : public QVMachineConfigBasic {
public:
    // Has machine data = false, then: the folder (a "\" added) and its "Info\" must exist;
    // Info\Computer.ini's machines and settings; without machines there, a Computer.txt's;
    // the hidden profiles of Info\Computer.ini. Has machine data when either names a machine.
    void Read(const std::wstring& p_strFolder);

    const std::wstring& GetBackupFolder() const { return m_strBackupFolder; }
    const std::wstring& GetInfoFolder() const { return m_strInfoFolder; }
    const std::wstring& GetComputerIniPath() const { return m_strComputerIniPath; }
    // The Computer.txt read; empty when none was.
    const std::wstring& GetComputerTxtPath() const { return m_strComputerTxtPath; }

private:
    void ReadComputerIni();
    // True when one of the backup's Computer.txt files was read.
    bool ReadComputerTxt();

    std::wstring m_strBackupFolder;
    std::wstring m_strInfoFolder;
    std::wstring m_strComputerIniPath;
    std::wstring m_strComputerTxtPath;
    const std::wstring m_strSetupSection = L"CD1_Setup";
};

} // namespace cfg
