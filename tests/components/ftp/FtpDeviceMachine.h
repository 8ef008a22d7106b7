#pragma once
// A PC with a device of the components file's "FTP" section: the component adapter at
// 172.16.17.1/24, a real FTP server (the test peer) as the device at 172.16.17.20 on the
// component network, the item ELAU_FTP in C:\Quovane\Components.ini with the test's base folder
// and addresses, and the search machine's log and fake clock.

#include "foundation/settings/SettingsPaths.h"
#include "tests/network/search/SearchMachine.h"
#include "tests/support/FtpPeer.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qvtest {

inline constexpr const char* kDeviceAddress = "172.16.17.20";

// What the test gives the device.
struct FtpDevice {
    std::string strBaseDir = "firmware";
    std::string strAddresses = kDeviceAddress;
    std::string strTmpAddress;
    FtpPeer::Options peer;
};

class FtpDeviceMachine {
public:
    explicit FtpDeviceMachine(const FtpDevice& p_device = FtpDevice()) {
        const FtpPeer::Options& l_peer = p_device.peer;
        m_strLogin = l_peer.strLoginDir;
        std::filesystem::create_directories(Home());
        m_pPeer = std::make_unique<FtpPeer>(Site(), "plc", "s3cret!", l_peer);
        m_pPc = std::make_unique<SearchMachine>(
            m_pPeer->NetworkIni(kDeviceAddress) +
            "[Device 1]\nMAC=00-01-05-00-00-01\nAddress=" + kDeviceAddress + "\n");
        m_strOldComputerIni = g_strComputerIniPath;
        g_strComputerIniPath = L"C:\\Computer.ini";
        Machine().WriteFile(
            L"C:\\Quovane\\Components.ini",
            "[FTP]\r\nCntItems=1\r\nItem1=Elau_Ftp\r\nUser1=plc\r\nPassword1=s3cret!"
            "\r\nDIR1=" +
                p_device.strBaseDir + "\r\nADDR1=" + p_device.strAddresses + "\r\n");
        std::string l_strIni = Machine().ReadFile(L"C:\\Computer.ini");
        if (!p_device.strTmpAddress.empty())
            l_strIni += "[TmpAddress]\r\nELAU_FTP=" + p_device.strTmpAddress + "\r\n";
        Machine().WriteFile(L"C:\\Computer.ini", l_strIni);
    }
    ~FtpDeviceMachine() { g_strComputerIniPath = m_strOldComputerIni; }

    TestMachine& Machine() const { return m_pPc->m_machine; }
    SearchMachine& Pc() const { return *m_pPc; }
    FtpPeer& Peer() const { return *m_pPeer; }
    // The device's login folder on the host.
    std::string Home() const { return Site() + m_strLogin; }
    std::string Site() const { return m_dir.Path() + "/site"; }

    void Put(const std::string& p_strBelowHome, const std::string& p_strBytes) const {
        const std::string l_strPath = Home() + "/" + p_strBelowHome;
        std::filesystem::create_directories(std::filesystem::path(l_strPath).parent_path());
        std::ofstream(l_strPath, std::ios::binary) << p_strBytes;
    }
    std::string Get(const std::string& p_strBelowHome) const {
        std::ifstream l_in(Home() + "/" + p_strBelowHome, std::ios::binary);
        if (!l_in) return "<missing>";
        return std::string(std::istreambuf_iterator<char>(l_in), {});
    }

private:
    TempDir m_dir;
    std::string m_strLogin;
    std::unique_ptr<FtpPeer> m_pPeer;
    std::unique_ptr<SearchMachine> m_pPc;
    std::wstring m_strOldComputerIni;
};

} // namespace qvtest
