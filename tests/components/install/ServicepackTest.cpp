#include "components/Servicepack.h"
#include "backup/QVBackup.h"
#include "components/QVComponentSP.h"
#include "tests/components/ComponentsFixture.h"
#include "tests/support/FtpPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Entries of C:\Temp a reader of InstallSp.ini made ("qvn..."): none may stay.
size_t TempFoldersIn(const qvtest::TestMachine& p_machine) {
    size_t l_n = 0;
    for (const auto& l_entry : std::filesystem::directory_iterator(p_machine.HostPath(L"C:\\Temp")))
        if (l_entry.path().filename().string().rfind("qvn", 0) == 0) ++l_n;
    return l_n;
}

} // namespace

class ServicepackTest : public qvtest::ComponentsTest {};

TEST_F(ServicepackTest, AutoRebootClearsTheRequestOnlyAfterAGoodInstall) {
    WriteComponents("[Servicepack]\nCntItems=1\nItem1=SP3\nInstall1=C:\\Setup\\sp.exe\n");
    struct Case {
        const char* pszAutoReboot; // none when null
        unsigned nExitCode;
        bool bRequestedBefore;
        bool bOk;
        bool bRequestedAfter;
    };
    const Case kCases[] = {
        {"1", 0, false, true, false},
        {"1", 0, true, true, false}, // the service pack reboots the PC itself
        {"0", 0, false, true, true},
        {nullptr, 0, false, true, true},
        {"1", 1603, false, false, false},
        {"1", 1603, true, false, true},
        {nullptr, 1603, false, false, false},
    };
    for (const Case& l_c : kCases) {
        std::filesystem::remove_all(m_machine.HostPath(L"D:\\Backup"));
        m_machine.WriteFile(L"D:\\Backup\\Servicepacks\\Installsp.ini",
                            l_c.pszAutoReboot ? std::string("[Servicepack]\nAutoReboot=") +
                                                    l_c.pszAutoReboot + "\n"
                                              : std::string("[Servicepack]\nVersion=3\n"));
        m_machine.WriteFile(L"C:\\Setup\\sp.exe",
                            "#!/bin/sh\necho " + std::to_string(l_c.nExitCode) + " >&3\n");
        g_bComponentRebootRequired = l_c.bRequestedBefore;
        QVComponentSP l_sp;
        QVComponent& l_item = l_sp; // installed as the machine configuration installs it
        l_item.SetType(2);
        l_item.SetItemNo(1);
        QVBackup l_copier;
        std::string l_strCase = std::string(l_c.pszAutoReboot ? l_c.pszAutoReboot : "none") + " " +
                                std::to_string(l_c.nExitCode) + " " +
                                std::to_string(l_c.bRequestedBefore);
        EXPECT_EQ(l_item.Install(L"D:\\Backup\\Servicepacks", l_copier), l_c.bOk) << l_strCase;
        EXPECT_EQ(QVComponent::IsRebootRequired(), l_c.bRequestedAfter) << l_strCase;
    }
}

TEST_F(ServicepackTest, TheVersionIsReadWholeFromACopyThatDoesNotStay) {
    m_machine.WriteFile(L"C:\\Servicepacks\\InstallSp.ini",
                        "[Servicepack]\nVersion=10.11.12.13\nAutoReboot=1\n");
    cfg::Servicepack l_sp(L"C:\\Servicepacks");
    EXPECT_EQ(l_sp.GetFolder(), L"C:\\Servicepacks\\");
    EXPECT_TRUE(l_sp.IsValid());
    EXPECT_EQ(l_sp.GetVersion().ToString(), L"10.11.12.13");
    EXPECT_TRUE(l_sp.GetVersion().IsValid());
    EXPECT_EQ(TempFoldersIn(m_machine), 0u);
    // Read once: a later change of the file is not seen.
    m_machine.WriteFile(L"C:\\Servicepacks\\InstallSp.ini", "[Servicepack]\nVersion=11\n");
    EXPECT_EQ(l_sp.GetVersion().ToString(), L"10.11.12.13");
    EXPECT_TRUE(Logged("m_strSPFolder\t\tC:\\Servicepacks\\"));
}

TEST_F(ServicepackTest, AFolderWithoutInstallSpIniOrNoFolderIsNoServicepack) {
    m_machine.MakeDir(L"C:\\Servicepacks");
    for (const wchar_t* l_pszFolder : {L"C:\\Servicepacks\\", L"C:\\Nowhere", L""}) {
        cfg::Servicepack l_sp(l_pszFolder);
        EXPECT_FALSE(l_sp.IsValid()) << l_pszFolder;
        EXPECT_FALSE(l_sp.GetVersion().IsValid()) << l_pszFolder;
        EXPECT_EQ(l_sp.GetVersion().ToString(), L"0.0.0.0") << l_pszFolder;
    }
    EXPECT_EQ(cfg::Servicepack(L"").GetFolder(), L"");
    // The empty folder reads nothing at all.
    EXPECT_FALSE(Logged("m_strSPFolder\t\t\r\n"));
    EXPECT_EQ(TempFoldersIn(m_machine), 0u);
}

TEST_F(ServicepackTest, TheServicepackOfABackupOnAnFtpServerIsReadWithoutItsPasswordLogged) {
    qvtest::TempDir l_site;
    std::filesystem::create_directories(l_site.Path() + "/site/Backup/Servicepacks");
    std::ofstream(l_site.Path() + "/site/Backup/Servicepacks/InstallSp.ini", std::ios::binary)
        << "[Servicepack]\r\nVersion=4.2.0.17\r\n";
    qvtest::FtpPeer l_peer(l_site.Path() + "/site", "plc", "s3cret");
    m_machine.Reconfigure(l_peer.NetworkIni("10.10.10.1"));
    cfg::Servicepack l_sp(L"Ftp://plc:s3cret@10.10.10.1/Backup/Servicepacks");
    EXPECT_TRUE(l_sp.IsValid());
    EXPECT_EQ(l_sp.GetVersion().ToString(), L"4.2.0.17");
    EXPECT_EQ(TempFoldersIn(m_machine), 0u);
    EXPECT_FALSE(Logged("s3cret"));
}
