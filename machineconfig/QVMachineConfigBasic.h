#pragma once
// What a light reader of a configuration fills: the machine numbers, the display and touch
// settings, the station number, the hidden profiles, the cell-controller address, the build,
// the zip flag, the authentication, the record of the last local backup, and whether machine
// data were found. The base of cfg::QVMachineConfigBackup.

#include "backup/info/QVHiddenProfiles.h"
#include "backup/info/QvnBackupInfoData.h"
#include "machineconfig/QVAuthenticationSetting.h"
#include "machineconfig/QVMachineNumbers.h"

#include <cstdint>
#include <string>

namespace cfg {

class QVMachineConfigBasic {
public:
    virtual ~QVMachineConfigBasic();

    const MachineConfig::QVMachineNumbers& GetMachineNumbers() const { return m_MachineNumbers; }
    std::uint32_t GetDisplayFrequency() const { return m_nDisplayFrequency; }
    int GetDisplayMode() const { return m_nDisplayMode; }
    std::uint32_t GetTouchType() const { return m_nTouchType; }
    std::uint8_t GetTcpIp() const { return m_nTcpIp; }
    const QVHiddenProfiles& GetHiddenProfiles() const { return m_HiddenProfiles; }
    const std::wstring& GetCellControllerAddress() const { return m_strCellControllerAddress; }
    std::uint32_t GetBuild() const { return m_nBuild; }
    bool IsUseZip() const { return m_bUseZip; }
    const QVAuthenticationSetting& GetAuthentication() const { return m_Authentication; }
    const qvn::QvnBackupInfoData& GetLastLocalBackup() const { return m_LastLocalBackup; }
    bool HasMachineData() const { return m_bHasMachineData; }

protected:
    MachineConfig::QVMachineNumbers m_MachineNumbers;
    std::uint32_t m_nDisplayFrequency = 0;
    int m_nDisplayMode = -1;
    std::uint32_t m_nTouchType = 0;
    std::uint8_t m_nTcpIp = 1;
    QVHiddenProfiles m_HiddenProfiles;
    std::wstring m_strCellControllerAddress;
    std::uint32_t m_nBuild = 0;
    bool m_bUseZip = false;
    QVAuthenticationSetting m_Authentication;
    qvn::QvnBackupInfoData m_LastLocalBackup;
    bool m_bHasMachineData = false;
};

} // namespace cfg
