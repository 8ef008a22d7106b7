// The known devices in Computer.ini's [KnownMacIds] and their leases in the DHCP server file.

#include "network/ExternalComponents.h"

#include "network/DhcpServerFile.h"
#include "network/NetworkAssignmentSwap.h"
#include "tests/machineconfig/MachineConfigFixture.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace cfg {
void PrintTo(const ExternalComponents::ComponentEntry& p_e, std::ostream* p_pOut) {
    *p_pOut << win::text::WideToUtf8(p_e.strMacAddress + L"|" + p_e.strIpAddress + L"|" +
                                     p_e.strFunctionality);
}
} // namespace cfg

namespace {

using Entry = cfg::ExternalComponents::ComponentEntry;
using Entries = std::vector<Entry>;

constexpr const wchar_t* kDhcpFile = L"C:\\Program Files\\DHCP\\DhcpSrv.ini";

class ExternalComponentsTest : public qvtest::MachineConfigTest {
protected:
    std::string Dhcp() const { return m_machine.ReadFile(kDhcpFile); }
};

TEST_F(ExternalComponentsTest, APcFillsAMissingAddressFromTheDhcpFileABackupDoesNot) {
    const std::string l_strIni = "[KnownMacIds]\r\nCnt=2\r\n"
                                 "MacId1=00-01-05-1A-2B-3C\r\nIpAddress1=172.16.17.5\r\n"
                                 "Functionality1=VPX\r\n"
                                 "MacId2=00-01-05-00-00-02\r\nIpAddress2=\r\n"
                                 "Functionality2=ELAU_FTP\r\n";
    m_machine.WriteFile(L"C:\\Computer.ini", l_strIni);
    m_machine.WriteFile(L"D:\\Backup\\Computer.ini", l_strIni);
    m_machine.WriteFile(kDhcpFile, "[00-01-05-00-00-02]\r\nIPADDR=172.16.17.30\r\n");

    cfg::ExternalComponents l_pc;
    EXPECT_EQ(l_pc.GetName(), L"ExternalComponents");
    EXPECT_TRUE(l_pc.ReadFromSystem());
    EXPECT_EQ(l_pc.GetEntries(), (Entries{{L"00-01-05-1A-2B-3C", L"172.16.17.5", L"VPX"},
                                          {L"00-01-05-00-00-02", L"172.16.17.30", L"ELAU_FTP"}}));
    EXPECT_TRUE(Logged("MacId2\t\t00-01-05-00-00-02"));

    cfg::ExternalComponents l_backup;
    EXPECT_TRUE(l_backup.ReadFromComputerIni(L"D:\\Backup\\Computer.ini"));
    EXPECT_EQ(l_backup.GetEntries()[1].strIpAddress, L"");
    EXPECT_EQ(l_backup.ReadCurrentFromComputerIni(0, L"D:\\Backup\\Computer.ini"),
              (Entry{L"00-01-05-1A-2B-3C", L"172.16.17.5", L"VPX"}));
    EXPECT_EQ(l_backup.ReadCurrentFromComputerIni(7, L"D:\\Backup\\Computer.ini"), Entry{});
}

TEST_F(ExternalComponentsTest, TwoEntriesOverFiveLeaveTheOthersInPlace) {
    std::string l_strFive = "[KnownMacIds]\r\nCnt=5\r\n";
    for (int l_n = 1; l_n <= 5; ++l_n) {
        const std::string l_str = std::to_string(l_n);
        l_strFive += "MacId" + l_str + "=old" + l_str + "\r\nIpAddress" + l_str + "=10.0.0." +
                     l_str + "\r\nFunctionality" + l_str + "=F" + l_str + "\r\n";
    }
    m_machine.WriteFile(L"D:\\Computer.ini", l_strFive);
    cfg::ExternalComponents l_c;
    l_c.SetEntries(
        {{L"00-01-05-00-00-01", L"172.16.17.5", L"VPX"}, {L"00-01-05-00-00-02", L"", L""}});
    EXPECT_TRUE(l_c.WriteToComputerIni(L"D:\\Computer.ini"));
    const std::string l_strAfter = m_machine.ReadFile(L"D:\\Computer.ini");
    EXPECT_EQ(l_strAfter.substr(0, l_strAfter.find("MacId3")),
              "[KnownMacIds]\r\nCnt=2\r\n"
              "MacId1=00-01-05-00-00-01\r\nIpAddress1=172.16.17.5\r\nFunctionality1=VPX\r\n"
              "MacId2=00-01-05-00-00-02\r\nIpAddress2=\r\nFunctionality2=\r\n");
    EXPECT_NE(l_strAfter.find("MacId5=old5\r\nIpAddress5=10.0.0.5\r\nFunctionality5=F5\r\n"),
              std::string::npos);
    EXPECT_TRUE(Logged("Functionality1\t\tVPX"));

    cfg::ExternalComponents l_back;
    EXPECT_TRUE(l_back.ReadFromComputerIni(L"D:\\Computer.ini"));
    EXPECT_EQ(l_back.GetEntries(), l_c.GetEntries());

    // A text the file cannot hold writes nothing.
    l_c.SetEntries({{L"00-01-05-00-00-01\r\nCnt=99", L"172.16.17.5", L""}});
    EXPECT_FALSE(l_c.WriteToComputerIni(L"D:\\Computer.ini"));
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Computer.ini"), l_strAfter);
    EXPECT_TRUE(Logged("the entry of \"00-01-05-00-00-01\r\nCnt=99\" holds a line break"));
    l_c.SetEntries({{L"00-01-05-00-00-01", L"172.16.17.5", L""}});
    EXPECT_FALSE(l_c.WriteToComputerIni(L"D:\\Missing\\Computer.ini"));
    EXPECT_TRUE(Logged("Cannot write [KnownMacIds] to D:\\Missing\\Computer.ini: error 3"));
}

TEST_F(ExternalComponentsTest, CountsAndValuesAsTheIniReadTakesThem) {
    struct Case {
        std::string count;
        size_t entries;
        const char* logged;
    };
    const Case l_cases[] = {
        {"", 0, nullptr},
        {"abc", 0, nullptr},
        {"3", 3, nullptr},
        {"-1", 0, "Cnt=-1 of D:\\Computer.ini: no entry read"},
        {"1000000", 255, "Cnt=1000000 of D:\\Computer.ini: only the first 255 entries read"},
        {"1,000,000", 1, nullptr},
    };
    for (const auto& c : l_cases) {
        m_machine.WriteFile(L"D:\\Computer.ini", "[KnownMacIds]\r\nCnt=" + c.count + "\r\nMacId1=" +
                                                     std::string(10000, 'A') + "\r\n");
        cfg::ExternalComponents l_c;
        EXPECT_TRUE(l_c.ReadFromComputerIni(L"D:\\Computer.ini"));
        ASSERT_EQ(l_c.GetEntries().size(), c.entries) << c.count;
        if (c.entries) {
            EXPECT_EQ(l_c.GetEntries()[0].strMacAddress, std::wstring(259, L'A'));
        }
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << c.count;
        }
    }
}

TEST_F(ExternalComponentsTest, TheDhcpFileIsFixedWhenTheComponentIsMade) {
    EXPECT_EQ(cfg::ExternalComponents().GetDhcpServerFile(),
              L"c:\\Program Files\\DHCP\\DhcpSrv.ini");
    win::env::Set(L"DHCPSVR_INI", std::wstring(L"D:\\DHCP\\Leases.ini"));
    cfg::ExternalComponents l_c;
    win::env::Set(L"DHCPSVR_INI", std::wstring(L"E:\\later.ini"));
    EXPECT_EQ(l_c.GetDhcpServerFile(), L"D:\\DHCP\\Leases.ini");
    win::env::Set(L"DHCPSVR_INI", std::nullopt);
}

TEST_F(ExternalComponentsTest, EntriesTheServerCannotUseAreRefusedTheOthersWritten) {
    // The file's own lines, a malformed one too, stay as they were.
    const std::string l_strOwn = "; leases of the component network\r\n"
                                 "[Server]\r\nRange=172.16.17.200-172.16.17.250\r\n"
                                 "garbage line without equals\r\n";
    m_machine.WriteFile(kDhcpFile, l_strOwn);
    cfg::ExternalComponents l_c;
    l_c.SetEntries({
        {L"00-01-05-1A-2B-3C", L"172.16.17.5", L"VPX"},
        {L"00-01-05]", L"172.16.17.6", L""},
        {L"[00-01-05", L"172.16.17.7", L""},
        {L" 00-01-05-00-00-08", L"172.16.17.8", L""},
        {L"00-01-05-00-00-09", L"172.16.17.256", L""},
        {L"00-01-05-00-00-0A", L"172.16.17", L""},
        {L"00-01-05-00-00-0B", L"172.16.17.5", L""}, // the first entry's address
        {L"00-01-05-00-00-0C", L"", L"TR60"},        // no address: no lease
        {L"", L"172.16.17.13", L""},
        {L"0001051a2b3d", L"172.16.17.14", L"SatorLaser"}, // another spelling stays
    });
    EXPECT_FALSE(l_c.WriteToSystem());
    EXPECT_EQ(Dhcp(), l_strOwn + "[00-01-05-1A-2B-3C]\r\nIPADDR=172.16.17.5\r\n"
                                 "[0001051a2b3d]\r\nIPADDR=172.16.17.14\r\n");
    for (const char* l_psz :
         {"the MAC \"00-01-05]\" cannot name a section", "the MAC \"[00-01-05\" cannot name",
          "the MAC \" 00-01-05-00-00-08\" cannot name", "\"172.16.17.256\" of 00-01-05-00-00-09",
          "\"172.16.17\" of 00-01-05-00-00-0A",
          "172.16.17.5 of 00-01-05-00-00-0B is given to 00-01-05-1A-2B-3C already"})
        EXPECT_TRUE(Logged(l_psz)) << l_psz;
    // Computer.ini holds every entry.
    cfg::ExternalComponents l_local;
    EXPECT_TRUE(l_local.ReadFromComputerIni(L"c:\\Computer.ini"));
    EXPECT_EQ(l_local.GetEntries().size(), 10u);

    // A usable list writes without complaint, and again over itself.
    l_c.SetEntries({{L"00-01-05-1A-2B-3C", L"172.16.17.40", L"VPX"},
                    {L"00-01-05-1A-2B-3C", L"172.16.17.40", L"VPX"}});
    EXPECT_TRUE(l_c.WriteToSystem());
    EXPECT_EQ(cfg::ReadDhcpAddress(kDhcpFile, L"00-01-05-1a-2b-3c"), L"172.16.17.40");
}

TEST_F(ExternalComponentsTest, AFileThatCannotBeWrittenGivesFalseAndALogLine) {
    m_machine.WriteFile(kDhcpFile, "[00-01-05-1A-2B-3C]\r\nIPADDR=172.16.17.5\r\n");
    ASSERT_TRUE(win::SetFileAttributes(kDhcpFile, win::FILE_ATTRIBUTE_READONLY));
    cfg::ExternalComponents l_c;
    l_c.SetEntries({{L"00-01-05-1A-2B-3C", L"172.16.17.40", L"VPX"}});
    EXPECT_FALSE(l_c.WriteToSystem());
    EXPECT_TRUE(Logged("Cannot write the DHCP server file c:\\Program Files\\DHCP\\DhcpSrv.ini: "
                       "error 5"));
    EXPECT_EQ(Dhcp(), "[00-01-05-1A-2B-3C]\r\nIPADDR=172.16.17.5\r\n");
}

TEST_F(ExternalComponentsTest, CopiesOnlyItsOwnType) {
    cfg::ExternalComponents l_source, l_target;
    l_source.SetEntries({{L"00-01-05-1A-2B-3C", L"172.16.17.5", L"VPX"}});
    l_target.Copy(l_source);
    EXPECT_EQ(l_target.GetEntries(), l_source.GetEntries());
    cfg::NetworkAssignmentSwap l_other;
    try {
        l_target.Copy(l_other);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& l_e) {
        EXPECT_STREQ(l_e.what(), "Incompatible types!");
    }
    EXPECT_EQ(l_target.GetEntries(), l_source.GetEntries());
    EXPECT_TRUE(Logged("Incompatible types!"));
}

} // namespace
