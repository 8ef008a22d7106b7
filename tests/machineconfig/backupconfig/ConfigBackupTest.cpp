// The light reader that tells the main dialog whether a folder holds a backup, and what it read.

#include "machineconfig/QVMachineConfigBackup.h"

#include "tests/machineconfig/backupconfig/BackupConfigFixture.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::ComputerIni;

// The readings checked below show the layout: 12 is the TcpIp value, 1 the number of machines,
// then 456 and 0815 are the type and number of that machine. Numbers are kept as text, so the
// leading zero survives.
const char kComputerTxt[] = "12\r\n1\r\n456\r\n0815\r\nNetworkCount 1\r\n";

class ConfigBackupTest : public qvtest::BackupConfigTest {};

// The keys from DisplayFreq to TcpIp are appended without a section heading, so they belong to
// whichever section ComputerIni ends with. A change to the end of that helper's text can therefore
// move them.
TEST_F(ConfigBackupTest, InfoComputerIniGivesEveryValue) {
    m_machine.WriteFile(L"E:\\Info\\Computer.ini",
                        ComputerIni({{"123", "4711"}, {"456", "4712"}}) +
                            "DisplayFreq=75\r\nDisplayMode=1\r\nTouchType=2\r\nTcpIp=12\r\n"
                            "[CellController]\r\nAddress=172.16.17.3\r\n"
                            "[Quovane]\r\nBuild=104\r\nUseZip=2\r\nCntHiddenProfiles="
                            "1\r\nHiddenProfile1=Service\r\n"
                            "LocalHdBackupDir=D:\\Local\r\n"
                            "[Authentication]\r\nType=1\r\n");
    // A Computer.txt is not looked at once Computer.ini names machines.
    m_machine.WriteFile(L"E:\\PLC\\Computer.txt", kComputerTxt);
    cfg::QVMachineConfigBackup l_backup;
    // The folder comes without its backslash. The reader adds it, and the Info folder and the ini
    // path are built on the completed E:\.
    l_backup.Read(L"E:");
    EXPECT_TRUE(l_backup.HasMachineData());
    EXPECT_EQ(l_backup.GetBackupFolder(), L"E:\\");
    EXPECT_EQ(l_backup.GetInfoFolder(), L"E:\\Info\\");
    EXPECT_EQ(l_backup.GetComputerIniPath(), L"E:\\Info\\Computer.ini");
    // The empty path and the count of two show that the text file, which names one machine
    // 456/0815, was passed over.
    EXPECT_EQ(l_backup.GetComputerTxtPath(), L"");
    EXPECT_EQ(l_backup.GetMachineNumbers().GetCount(), 2u);
    // Machines are counted from 0 here while the ini's keys count from 1, so index 1 is the second
    // machine.
    EXPECT_EQ(l_backup.GetMachineNumbers().GetMachineNumber(1), L"4712");
    EXPECT_EQ(l_backup.GetDisplayFrequency(), 75u);
    EXPECT_EQ(l_backup.GetDisplayMode(), 1);
    EXPECT_EQ(l_backup.GetTouchType(), 2u);
    EXPECT_EQ(l_backup.GetTcpIp(), 12);
    EXPECT_EQ(l_backup.GetCellControllerAddress(), L"172.16.17.3");
    EXPECT_EQ(l_backup.GetBuild(), 104u);
    // The ini holds UseZip=2, so the switch is not limited to the value 1.
    EXPECT_TRUE(l_backup.IsUseZip());
    // The ini names the profile "Service"; the lookup ignores upper and lower case.
    EXPECT_TRUE(l_backup.GetHiddenProfiles().IsHidden(L"service"));
    EXPECT_EQ(l_backup.GetLastLocalBackup().GetLocalHdBackupDir(), L"D:\\Local");
    EXPECT_TRUE(l_backup.GetAuthentication().IsEnabled());
}

// These values mean that nothing was read. They differ from what a Computer.txt leaves: display
// mode -1 here against 0 there, and frequency 0 against 60.
TEST_F(ConfigBackupTest, AFreshReaderHoldsTheDefaults) {
    cfg::QVMachineConfigBackup l_backup;
    EXPECT_FALSE(l_backup.HasMachineData());
    EXPECT_EQ(l_backup.GetDisplayFrequency(), 0u);
    EXPECT_EQ(l_backup.GetDisplayMode(), -1);
    EXPECT_EQ(l_backup.GetTcpIp(), 1);
    EXPECT_EQ(l_backup.GetBuild(), 0u);
    EXPECT_FALSE(l_backup.IsUseZip());
}

// txt is both the place where the file is written and the path the reader must report afterwards.
struct TxtCase {
    const char* name;
    const char* computerIni; // none: no Info\Computer.ini
    const wchar_t* txt;
};

const TxtCase kTxtCases[] = {
    {"PLC\\Computer.txt only", nullptr, L"E:\\PLC\\Computer.txt"},
    // Where the save puts it too.
    {"Info\\PLC\\Computer.txt only", nullptr, L"E:\\Info\\PLC\\Computer.txt"},
    {"a Computer.ini without machines", "[CD1_Setup]\r\nRtsCount=0\r\nDisplayFreq=75\r\n",
     L"E:\\PLC\\Computer.txt"},
};

TEST_F(ConfigBackupTest, WithoutMachinesInComputerIniAComputerTxtGivesThem) {
    for (const auto& c : kTxtCases) {
        SCOPED_TRACE(c.name);
        // The folder is made even when the text file lies in E:\PLC, because without an Info
        // folder the reader finds no machine data, as a row of kNoDataCases shows.
        m_machine.MakeDir(L"E:\\Info");
        if (c.computerIni) m_machine.WriteFile(L"E:\\Info\\Computer.ini", c.computerIni);
        m_machine.WriteFile(c.txt, kComputerTxt);
        cfg::QVMachineConfigBackup l_backup;
        l_backup.Read(L"E:\\");
        EXPECT_TRUE(l_backup.HasMachineData());
        EXPECT_EQ(l_backup.GetComputerTxtPath(), c.txt);
        EXPECT_EQ(l_backup.GetMachineNumbers().GetCount(), 1u);
        EXPECT_EQ(l_backup.GetMachineNumbers().GetMachineType(0), L"456");
        EXPECT_EQ(l_backup.GetMachineNumbers().GetMachineNumber(0), L"0815");
        // The third row's Computer.ini says DisplayFreq=75, yet 60 is expected: once the machines
        // come from the text file, the display values of an ini without machines do not count.
        EXPECT_EQ(l_backup.GetDisplayFrequency(), 60u);
        EXPECT_EQ(l_backup.GetDisplayMode(), 0);
        EXPECT_EQ(l_backup.GetTcpIp(), 12);
        EXPECT_EQ(l_backup.GetTouchType(), 0u);
        // Each row must start on an empty drive. A text file left in E:\PLC by the first row would
        // compete with the one the second row puts under Info.
        Remove(L"E:\\Info");
        Remove(L"E:\\PLC");
    }
}

// file is what gets written and folder is what the reader is given, so a row can hold a good file
// and still fail because of the folder it asks for.
struct NoDataCase {
    const char* name;
    const wchar_t* file; // written with a machine, or a folder made when it ends in "\"
    const wchar_t* folder;
};

const NoDataCase kNoDataCases[] = {
    {"an empty folder text", L"E:\\Info\\Computer.ini", L""},
    {"a missing folder", L"E:\\Info\\Computer.ini", L"E:\\Elsewhere"},
    {"no Info folder", L"E:\\PLC\\Computer.txt", L"E:\\"},
    {"an Info folder without a file", L"E:\\Info\\", L"E:\\"},
    {"a Computer.txt beside Info", L"E:\\Computer.txt", L"E:\\"},
};

TEST_F(ConfigBackupTest, AFolderWithoutItsFilesHoldsNoMachineData) {
    for (const auto& c : kNoDataCases) {
        SCOPED_TRACE(c.name);
        const std::wstring l_strFile = c.file;
        // back() needs a text that is not empty, so every row has to name a file or a folder.
        if (l_strFile.back() == L'\\')
            m_machine.MakeDir(l_strFile);
        else
            m_machine.WriteFile(l_strFile, l_strFile.find(L".txt") != std::wstring::npos
                                               ? kComputerTxt
                                               : ComputerIni({{"123", "4711"}}));
        m_machine.MakeDir(L"E:\\Info");
        if (l_strFile.find(L"Info") == std::wstring::npos) Remove(L"E:\\Info");
        cfg::QVMachineConfigBackup l_backup;
        l_backup.Read(c.folder);
        EXPECT_FALSE(l_backup.HasMachineData());
        // These are all the places a row can write to. A row uses only some of them, so the
        // removals also run for paths that do not exist.
        Remove(L"E:\\Info");
        Remove(L"E:\\PLC");
        Remove(L"E:\\Computer.txt");
    }
}

TEST_F(ConfigBackupTest, DamagedFilesHoldNoMachineData) {
    // The length is passed because the text contains zero bytes; without it the string would end
    // after its first two bytes.
    const std::string l_strGarbage("\xff\xfe\x00\x01[CD1_Setup\r\n=\x00RtsCount=\r\n\x80\x81", 24);
    m_machine.WriteFile(L"E:\\Info\\Computer.ini", l_strGarbage);
    // Both sources are damaged, so the fallback from the ini to the text file cannot supply
    // machines either.
    m_machine.WriteFile(L"E:\\PLC\\Computer.txt", l_strGarbage);
    cfg::QVMachineConfigBackup l_backup;
    l_backup.Read(L"E:\\");
    EXPECT_FALSE(l_backup.HasMachineData());
    EXPECT_EQ(l_backup.GetMachineNumbers().GetCount(), 0u);
}

TEST_F(ConfigBackupTest, ASecondReadForgetsTheFirstsMachineData) {
    m_machine.WriteFile(L"E:\\Info\\Computer.ini", ComputerIni({{"123", "4711"}}));
    cfg::QVMachineConfigBackup l_backup;
    l_backup.Read(L"E:\\");
    // Without data from the first read, the check after the second would pass without proving
    // anything.
    ASSERT_TRUE(l_backup.HasMachineData());
    // The same object reads again and finds no folder. It has to drop the earlier machines even
    // though there is nothing new to replace them with.
    l_backup.Read(L"E:\\Nowhere");
    EXPECT_FALSE(l_backup.HasMachineData());
}

} // namespace
