#pragma once
// A PC of ConfigTest with configurations to compare and check: Computer.ini texts built from
// their machines and their PLC adapter, and configurations read from them.

#include "machineconfig/QVMachineConfig.h"
#include "tests/machineconfig/config/ConfigFixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

struct Machine {
    std::string type;
    std::string number;
};

// [CD1_Setup] with the machines and the PLC network's adapter (TwinCAT Access).
inline std::string ComputerIni(const std::vector<Machine>& p_machines,
                               const std::string& p_strAddress = "150.150.98.12",
                               bool p_bDhcp = false) {
    std::string l_str = "[CD1_Setup]\r\nRtsCount=" + std::to_string(p_machines.size()) + "\r\n";
    for (size_t l_n = 0; l_n < p_machines.size(); ++l_n)
        l_str += "MachineType" + std::to_string(l_n + 1) + "=" + p_machines[l_n].type +
                 "\r\nMachineNumber" + std::to_string(l_n + 1) + "=" + p_machines[l_n].number +
                 "\r\n";
    l_str +=
        "NetworkDescription1=Intel A\r\nNetworkName1=TWinCAT Access\r\nIpAddress1=" + p_strAddress +
        "\r\nSubnetMask1=255.255.0.0\r\nEnableDHCP1=" + (p_bDhcp ? "1" : "0") + "\r\n";
    return l_str;
}

class BackupConfigTest : public ConfigTest {
protected:
    // A configuration read from a Computer.ini of that text.
    std::unique_ptr<QVMachineConfig> Read(const std::string& p_strIni) {
        const std::wstring l_strPath =
            L"D:\\Configs\\" + std::to_wstring(++m_nConfigs) + L"\\Computer.ini";
        m_machine.WriteFile(l_strPath, p_strIni);
        auto l_pConfig = std::make_unique<QVMachineConfig>();
        EXPECT_TRUE(l_pConfig->ReadFromComputerFile(l_strPath));
        return l_pConfig;
    }

    // A file or folder with all it holds, host-side.
    void Remove(const std::wstring& p_strWinPath) const {
        std::filesystem::remove_all(m_machine.HostPath(p_strWinPath));
    }

    int m_nConfigs = 0;
};

} // namespace qvtest
