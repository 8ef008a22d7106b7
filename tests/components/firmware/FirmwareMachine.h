#pragma once
// A PC and its servo controller for the firmware tests: the PC's component adapter at
// 172.16.17.1/24, the controller a device at 172.16.17.30 whose query and FTP server are the
// test's ServoControllerPeer, the components file's item "ELAU_FTP" naming it, and the
// firmware store on D:\Backup that the test fills.

#include "components/firmware/QVElauFirmware.h"
#include "tests/network/search/SearchMachine.h"
#include "tests/support/ServoControllerPeer.h"
#include "tests/support/TestMachine.h"

#include <string>
#include <vector>

namespace qvtest {

using ServoReply = ServoControllerPeer::Reply;

// Firmware.ini of a C400 controller with MC4 drives of firmware 12.
inline const std::string kFirmwareIni = "[Required Versions]\r\n"
                                        "ControllerType=C400\r\n"
                                        "AxisControllerType=MC4\r\n"
                                        "C400=12\r\n"
                                        "MC4=12\r\n"
                                        "[ELAU_FIRMWARE]\r\n"
                                        "ThisMC4VersionMustAlwaysExist=11\r\n";

class FirmwareMachine {
public:
    static constexpr const char* kControllerAddress = "172.16.17.30";
    static constexpr const wchar_t* kLocalFirmwareIni = L"C:\\Temp\\Elau\\Firmware.ini";

    explicit FirmwareMachine(const ServoControllerPeer::Table& p_table)
        : m_controller(p_table, m_controllerFolder.Path()),
          m_pc(m_controller.NetworkIni(kControllerAddress) +
               "[Device 1]\nMAC=00-00-5B-00-00-30\nAddress=" + kControllerAddress + "\n") {
        m_pc.m_machine.WriteFile(L"C:\\Quovane\\Components.ini",
                                 std::string("[FTP]\r\nCntItems=1\r\nItem1=ELAU_FTP\r\nUser1=") +
                                     ServoControllerPeer::kFtpUser +
                                     "\r\nPassword1=" + ServoControllerPeer::kFtpPassword +
                                     "\r\nDIR1=\r\nADDR1=" + kControllerAddress + "\r\n");
    }

    // A firmware folder of the store, D:\Backup\Elau\<type>\<name>, with its files.
    void AddStoreFolder(const std::wstring& p_strType, const std::wstring& p_strName,
                        const std::vector<std::wstring>& p_files = {L"firmware.bin"}) const {
        const std::wstring l_strFolder = L"D:\\Backup\\Elau\\" + p_strType + L"\\" + p_strName;
        m_pc.m_machine.MakeDir(l_strFolder);
        for (const auto& l_strFile : p_files)
            m_pc.m_machine.WriteFile(l_strFolder + L"\\" + l_strFile,
                                     "image of " + WideToBytes(p_strName));
    }
    // The store of kFirmwareIni's types: V00_12_01_05 of both and the must-exist V00_11_00_02.
    void AddDefaultStore() const {
        AddStoreFolder(L"C400", L"V00_12_01_05");
        AddStoreFolder(L"MC4", L"V00_12_01_05");
        AddStoreFolder(L"MC4", L"V00_11_00_02");
    }

    // Reads a Firmware.ini of the PC's own, as the one fetched from the controller.
    void ParseLocalFirmwareIni(QVElauFirmware& p_firmware,
                               const std::string& p_strText = kFirmwareIni) const {
        m_pc.m_machine.WriteFile(kLocalFirmwareIni, p_strText);
        p_firmware.ParseFirmwareIni(kLocalFirmwareIni);
    }

    bool Logged(const std::string& p_strText) const { return m_pc.Logged(p_strText); }

    static std::string WideToBytes(const std::wstring& p_str) {
        return std::string(p_str.begin(), p_str.end());
    }

    TempDir m_controllerFolder;
    ServoControllerPeer m_controller;
    SearchMachine m_pc;
};

} // namespace qvtest
