/*
 * Fills the inherited configuration fields from a backup folder without changing it. Read builds
 * the paths, then tries Info\Computer.ini, and turns to a Computer.txt only when the ini names no
 * machine. Both helpers rely on the paths Read has set, so they must not be called before it.
 */
#include "machineconfig/QVMachineConfigBackup.h"

#include "foundation/log/Log.h"
#include "foundation/util/Paths.h"
#include "machineconfig/QVComputerTxt.h"
#include "machineconfig/QVMachineConfig.h"
#include "win/ini/PrivateProfile.h"

namespace cfg {

void QVMachineConfigBackup::Read(const std::wstring& p_strFolder) {
    // Cleared ahead of the early returns, so an empty or unusable folder name never reports an
    // earlier folder's machine data.
    m_bHasMachineData = false;
    m_strComputerTxtPath.clear();
    if (p_strFolder.empty()) return;
    m_strBackupFolder = p_strFolder;
    // The later paths are plain concatenations: "E:" becomes "E:\" and then
    // "E:\Info\Computer.ini".
    if (m_strBackupFolder.back() != L'\\') m_strBackupFolder += L'\\';
    m_strInfoFolder = m_strBackupFolder + L"Info\\";
    m_strComputerIniPath = m_strInfoFolder + L"Computer.ini";
    if (!IsDirectory(m_strBackupFolder) || !IsDirectory(m_strInfoFolder)) return;

    if (IsFile(m_strComputerIniPath)) ReadComputerIni();
    // The fallback replaces the machine numbers, display, touch type and station number; the
    // address, build, zip flag and authentication stay as the ini gave them.
    if (!m_bHasMachineData && ReadComputerTxt())
        m_bHasMachineData = m_MachineNumbers.GetCount() != 0;
    m_HiddenProfiles.SetIniFile(m_strComputerIniPath);
    m_HiddenProfiles.Read();
    QV_LOG_MESSAGE(1, m_strBackupFolder +
                          (m_bHasMachineData ? L" holds machine data" : L" holds no machine data"));
}

void QVMachineConfigBackup::ReadComputerIni() {
    const wchar_t* const l_pszIni = m_strComputerIniPath.c_str();
    const wchar_t* const l_pszSetup = m_strSetupSection.c_str();
    m_MachineNumbers.SetIniFile(m_strComputerIniPath);
    m_MachineNumbers.Read();
    m_nDisplayFrequency = win::GetPrivateProfileInt(l_pszSetup, L"DisplayFreq", 0, l_pszIni);
    // The API returns an unsigned value, so the default -1 comes back as 4294967295 and the cast
    // restores it.
    m_nDisplayMode =
        static_cast<int>(win::GetPrivateProfileInt(l_pszSetup, L"DisplayMode", -1, l_pszIni));
    m_nTouchType = win::GetPrivateProfileInt(l_pszSetup, L"TouchType", 0, l_pszIni);
    m_nTcpIp =
        static_cast<std::uint8_t>(win::GetPrivateProfileInt(l_pszSetup, L"TcpIp", 1, l_pszIni));
    m_bHasMachineData = m_MachineNumbers.GetCount() != 0;
    wchar_t l_szAddress[QVMachineConfig::kAddressBufferChars] = {};
    win::GetPrivateProfileString(L"CellController", L"Address", L"", l_szAddress,
                                 QVMachineConfig::kAddressBufferChars, l_pszIni);
    m_strCellControllerAddress = l_szAddress;
    m_nBuild = win::GetPrivateProfileInt(L"Quovane", L"Build", 0, l_pszIni);
    // Through the cast a negative UseZip counts as off, not as a huge positive number.
    m_bUseZip = static_cast<int>(win::GetPrivateProfileInt(L"Quovane", L"UseZip", 0, l_pszIni)) > 0;
    m_Authentication.Read(m_strComputerIniPath);
    m_LastLocalBackup.Read(m_strComputerIniPath);
}

bool QVMachineConfigBackup::ReadComputerTxt() {
    // The save puts Computer.txt into Info\PLC\ as well, so a backup may hold it only there.
    for (const std::wstring& l_strPath :
         {m_strBackupFolder + L"PLC\\Computer.txt", m_strInfoFolder + L"PLC\\Computer.txt"}) {
        // A fresh reader for each path, and the first file that reads wins.
        QVComputerTxt l_txt;
        if (!IsFile(l_strPath) || !l_txt.Read(l_strPath)) continue;
        m_strComputerTxtPath = l_strPath;
        // Fixed values stand in for display and touch; only the station number and the machines
        // come from the text file.
        m_nDisplayFrequency = 60;
        m_nDisplayMode = 0;
        m_nTcpIp = static_cast<std::uint8_t>(l_txt.GetStationNumber());
        m_nTouchType = 0;
        m_MachineNumbers.SetIniFile(l_strPath);
        m_MachineNumbers.Read();
        return true;
    }
    return false;
}

} // namespace cfg
