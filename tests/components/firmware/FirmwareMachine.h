#pragma once
// A PC and its servo controller for the firmware tests: the PC's component adapter at
// 172.16.17.1/24, the controller a device at 172.16.17.30 whose query and FTP server are the
// test's ServoControllerPeer, the components file's item "ELAU_FTP" naming it, and the
// firmware store on D:\Backup that the test fills.

#include "components/firmware/QVElauFirmware.h"
#include "tests/network/search/SearchMachine.h"
#include "tests/support/ServoControllerPeer.h"
#include "tests/support/TestMachine.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

    explicit FirmwareMachine(const ServoControllerPeer::Table& p_table,
                             const FtpPeer::Options& p_ftpOptions = FtpPeer::Options())
        : m_controller(p_table, m_controllerFolder.Path(), p_ftpOptions),
          m_pc(m_controller.NetworkIni(kControllerAddress) +
               "[Device 1]\nMAC=00-00-5B-00-00-30\nAddress=" + kControllerAddress + "\n") {
        m_pc.m_machine.WriteFile(L"C:\\Quovane\\Components.ini",
                                 std::string("[FTP]\r\nCntItems=1\r\nItem1=ELAU_FTP\r\nUser1=") +
                                     ServoControllerPeer::kFtpUser +
                                     "\r\nPassword1=" + ServoControllerPeer::kFtpPassword +
                                     "\r\nDIR1=\r\nADDR1=" + kControllerAddress + "\r\n");
    }

    // A firmware folder of the store, D:\Backup\Elau\<type>\<name>, with its files, each
    // holding "image <its name>".
    void AddStoreFolder(const std::wstring& p_strType, const std::wstring& p_strName,
                        const std::vector<std::wstring>& p_files = {L"firmware.bin"}) const {
        const std::wstring l_strFolder = L"D:\\Backup\\Elau\\" + p_strType + L"\\" + p_strName;
        m_pc.m_machine.MakeDir(l_strFolder);
        for (const auto& l_strFile : p_files) {
            const std::string l_strName = Bytes(l_strFile.substr(l_strFile.rfind(L'\\') + 1));
            m_pc.m_machine.WriteFile(l_strFolder + L"\\" + l_strFile, "image " + l_strName);
        }
    }
    // The store of kFirmwareIni's types: V00_12_01_05 of both (c400.bin, mc4.bin) and the
    // must-exist V00_11_00_02 (mc4_base.bin).
    void AddDefaultStore() const {
        AddStoreFolder(L"C400", L"V00_12_01_05", {L"c400.bin"});
        AddStoreFolder(L"MC4", L"V00_12_01_05", {L"mc4.bin"});
        AddStoreFolder(L"MC4", L"V00_11_00_02", {L"mc4_base.bin"});
    }

    // A file of the controller's FTP folder, by its path there ("sub/c.bin").
    void WriteControllerFile(const std::string& p_strPath, const std::string& p_strBytes) const {
        const std::filesystem::path l_path = m_controllerFolder.Path() + "/" + p_strPath;
        std::filesystem::create_directories(l_path.parent_path());
        std::ofstream(l_path, std::ios::binary) << p_strBytes;
    }
    // Every file of the controller's FTP folder: its path there and its bytes.
    std::map<std::string, std::string> ControllerFiles() const {
        std::map<std::string, std::string> l_files;
        const std::filesystem::path l_root = m_controllerFolder.Path();
        for (const auto& l_entry : std::filesystem::recursive_directory_iterator(l_root)) {
            if (!l_entry.is_regular_file()) continue;
            std::ifstream l_in(l_entry.path(), std::ios::binary);
            std::ostringstream l_bytes;
            l_bytes << l_in.rdbuf();
            l_files[std::filesystem::relative(l_entry.path(), l_root).generic_string()] =
                l_bytes.str();
        }
        return l_files;
    }

    // Reads a Firmware.ini of the PC's own, as the one fetched from the controller.
    void ParseLocalFirmwareIni(QVElauFirmware& p_firmware,
                               const std::string& p_strText = kFirmwareIni) const {
        m_pc.m_machine.WriteFile(kLocalFirmwareIni, p_strText);
        p_firmware.ParseFirmwareIni(kLocalFirmwareIni);
    }

    bool Logged(const std::string& p_strText) const { return m_pc.Logged(p_strText); }

    static std::string Bytes(const std::wstring& p_str) {
        return std::string(p_str.begin(), p_str.end());
    }

    TempDir m_controllerFolder;
    ServoControllerPeer m_controller;
    SearchMachine m_pc;
};

} // namespace qvtest
