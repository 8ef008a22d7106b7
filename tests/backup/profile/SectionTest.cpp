// Reading a profile section: the path kinds and their suffixes, the items of a value, the
// placeholders over the machine numbers, the registry keys, the programs and the message for
// the end of a restore.

#include "backup/profile/QVMachineDataSection.h"
#include "tests/backup/profile/ProfileMachine.h"

#include <gtest/gtest.h>

namespace {

using qvtest::EntryView;
using qvtest::ProfileMachine;

// gtest builds a new fixture object for each TEST_F, so each test starts on a ProfileMachine of
// its own and has to write the ini files it reads.
class SectionTest : public ::testing::Test, public ProfileMachine {};

// The expected flags are sums of bits: 0x01 for a plain path, 0x02 for NOV, 0x08 for OPT, 0x20 for
// INDIRECT and 0x40 for FTP. PATH_OPT is thus 0x01 + 0x08 = 0x09, PATH_NOV_OPT 0x02 + 0x08 = 0x0A,
// and PATH_FTP_OPT3 0x01 + 0x08 + 0x40 = 0x49. NOV and INDIRECT take the place of the plain bit,
// they are not added to it.
TEST_F(SectionTest, ReadsEachPathKindWithItsFlagsAndOnlySuffixesZeroToNine) {
    Profiles("[Line]\r\n"
             "PATH=C:\\Data;D:\\Log,E:\\x\r\n"
             "PATH2=C:\\Two\r\n" // no PATH1: the gap does not stop the reading
             "PATH10=C:\\Ten\r\n"
             "PATH_OPT=C:\\Opt\r\n"
             "PATH_NOV=C:\\Nov\r\n"
             "PATH_NOV_OPT=C:\\NovOpt\r\n"
             "PATH_FTP=Param\r\n"
             "USE_FTP=PLC1\r\n"
             "PATH_INDIRECT=C:\\Lists\\a.lst\r\n"
             "PATH_INDIRECT_FTP3=lists/b.ini\r\n"
             "USE_FTP3=HMI\r\n"
             "PATH_FTP_OPT3=Recipes |X*.bak\r\n"
             "PATH_OPT9=;;\r\n");
    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Line");
    // The order counts: the keys without a suffix come first, kind by kind, then those of suffix
    // 2, then those of suffix 3. That is why C:\Two stands behind the indirect list although PATH2
    // is the second line of the section. USE_FTP3 names the device for both FTP kinds of its
    // suffix.
    const std::vector<EntryView> l_expected = {
        {L"C:\\Data", 0x01, L""},
        {L"D:\\Log", 0x01, L""},
        {L"E:\\x", 0x01, L""},
        {L"C:\\Opt", 0x09, L""},
        {L"C:\\Nov", 0x02, L""},
        {L"C:\\NovOpt", 0x0A, L""},
        {L"Param", 0x41, L"PLC1"},
        {L"C:\\Lists\\a.lst", 0x20, L""},
        {L"C:\\Two", 0x01, L""},
        {L"lists/b.ini", 0x60, L"HMI"},
        {L"Recipes |X*.bak", 0x49, L"HMI"},
    };
    // Comparing whole vectors also catches entries too many: PATH10 must add none, and neither may
    // the empty items of PATH_OPT9.
    EXPECT_EQ(Entries(l_section), l_expected);
    EXPECT_EQ(l_section.GetSection(), L"Line");
}

TEST_F(SectionTest, BlanksAfterASeparatorLoseNoItem) {
    // Blanks and tabs in front of an item are dropped, and an item of blanks alone gives no entry.
    // The FTP line shows that the device of USE_FTP goes to each item of the value, not just to
    // the first.
    Profiles("[Line]\r\n"
             "PATH=C:\\Data; D:\\Log,\tE:\\x;  ; \r\n"
             "PATH_FTP=Param; Recipes\r\n"
             "USE_FTP=PLC1\r\n");
    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Line");
    const std::vector<EntryView> l_expected = {
        {L"C:\\Data", 0x01, L""},  {L"D:\\Log", 0x01, L""},     {L"E:\\x", 0x01, L""},
        {L"Param", 0x41, L"PLC1"}, {L"Recipes", 0x41, L"PLC1"},
    };
    EXPECT_EQ(Entries(l_section), l_expected);
}

TEST_F(SectionTest, AMissingFileOrSectionReadsEmpty) {
    QVMachineDataSection l_section;
    l_section.Read(L"C:\\Nowhere.ini", L"Line");
    EXPECT_TRUE(l_section.GetFileList().empty());
    EXPECT_TRUE(l_section.GetRegEntries().empty());
    EXPECT_TRUE(l_section.GetExecute().empty());
}

// Machines and type extensions of the local Computer.ini.
std::string Numbers(const std::vector<std::string>& p_types,
                    const std::vector<std::string>& p_extensions) {
    // Keys count from 1 while the vectors count from 0, hence the l_n + 1. The machine numbers run
    // 1001, 1002 and so on, yet the paths expected for {_} hold only 1 and 2.
    std::string l_str = "[CD1_Setup]\r\nRtsCount=" + std::to_string(p_types.size()) + "\r\n";
    for (size_t l_n = 0; l_n < p_types.size(); ++l_n)
        l_str += "MachineType" + std::to_string(l_n + 1) + "=" + p_types[l_n] +
                 "\r\nMachineNumber" + std::to_string(l_n + 1) + "=" + std::to_string(1001 + l_n) +
                 "\r\n";
    l_str +=
        "[MachineTypeExtensions]\r\nAdministratedMachines=" + std::to_string(p_extensions.size()) +
        "\r\n";
    for (size_t l_n = 0; l_n < p_extensions.size(); ++l_n)
        l_str += "Extension" + std::to_string(l_n + 1) + "=" + p_extensions[l_n] + "\r\n";
    return l_str;
}

TEST_F(SectionTest, PlaceholdersExpandOverEveryMachineAndForAnUnderscoreEveryExtension) {
    // The paths are listed in the order of expansion, machines outside and extensions inside: X1,
    // Y1, X2, Y2. Equal results stay in the list, so {RTSCOUNT} over two machines gives
    // D:\All\2.dat twice.
    struct Case {
        const char* name;
        std::vector<std::string> types, extensions;
        std::vector<std::wstring> paths;
    };
    // "{EXT$}{_}" holds '_': machines times extensions; "{RTSCOUNT}" does not: once per machine.
    const Case l_cases[] = {
        {"two machines, no extension",
         {"100A", "200B"},
         {},
         {L"D:\\Cfg\\1.ini", L"D:\\Cfg\\2.ini", L"D:\\All\\2.dat", L"D:\\All\\2.dat"}},
        {"two machines, two extensions",
         {"100A", "200B"},
         {"X", "Y"},
         {L"D:\\Cfg\\X1.ini", L"D:\\Cfg\\Y1.ini", L"D:\\Cfg\\X2.ini", L"D:\\Cfg\\Y2.ini",
          L"D:\\All\\2.dat", L"D:\\All\\2.dat"}},
        {"no machine", {}, {}, {}},
        // A machine text that would lead the path elsewhere adds nothing for its machine.
        {"a refused machine text", {"100A", "200..\\x"}, {}, {L"D:\\Type\\100A.dat"}},
    };
    for (const Case& l_c : l_cases) {
        // Both ini files are written anew for each case, before the Read that depends on them.
        ComputerIni(Numbers(l_c.types, l_c.extensions));
        // The name of the case picks the profile, so renaming that case here or in the table alone
        // would run it with the wrong paths. The std::string makes this a comparison of text; two
        // char pointers would compare addresses.
        Profiles(l_c.name == std::string("a refused machine text")
                     ? "[P]\r\nPATH=D:\\Type\\{TYPE_}.dat\r\n"
                     : "[P]\r\nPATH=D:\\Cfg\\{EXT$}{_}.ini\r\nPATH2=D:\\All\\{RTSCOUNT}.dat\r\n");
        QVMachineDataSection l_section;
        l_section.Read(qvtest::kProfilesIni, L"P");
        std::vector<std::wstring> l_paths;
        for (const QVFileListEntry& l_e : l_section.GetFileList())
            l_paths.push_back(l_e.strFilename);
        EXPECT_EQ(l_paths, l_c.paths) << l_c.name;
    }
    // These checks stand behind the loop and rely on the log keeping the lines of earlier cases:
    // the refused text belongs to the last case, the missing machine numbers to the one before it.
    EXPECT_TRUE(Logged("do not complete D:\\Type\\{TYPE_}.dat for machine 2"));
    EXPECT_TRUE(Logged("No machine numbers to complete"));
}

TEST_F(SectionTest, RegistryKeysInOrderAnEmptyRootKeptAndPlaceholdersPerMachine) {
    ComputerIni(Numbers({"100A", "200B"}, {}));
    // CntRegEntries bounds the reading at 4, so the complete pair number 5 must not appear. Five
    // pairs are still expected, because the {_} in REG_KEY4 turns that one entry into a key for
    // each of the two machines.
    Profiles("[Visu]\r\n"
             "CntRegEntries=4\r\n"
             "HKEY1=HKEY_LOCAL_MACHINE\r\nREG_KEY1=SOFTWARE\\A\r\n"
             "REG_KEY2=SOFTWARE\\B\r\n" // HKEY2 missing: a pair with an empty root
             "HKEY3=HKEY_CURRENT_USER\r\nREG_KEY3=SOFTWARE\\C\r\n"
             "HKEY4=HKEY_LOCAL_MACHINE\r\nREG_KEY4=SOFTWARE\\M{_}\r\n"
             "HKEY5=HKEY_LOCAL_MACHINE\r\nREG_KEY5=SOFTWARE\\Beyond\r\n");
    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Visu");
    std::vector<std::pair<std::wstring, std::wstring>> l_pairs;
    for (const auto& l_r : l_section.GetRegEntries())
        l_pairs.emplace_back(l_r.strHkey, l_r.strRegKey);
    const std::vector<std::pair<std::wstring, std::wstring>> l_expected = {
        {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\A"},  {L"", L"SOFTWARE\\B"},
        {L"HKEY_CURRENT_USER", L"SOFTWARE\\C"},   {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\M1"},
        {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\M2"},
    };
    EXPECT_EQ(l_pairs, l_expected);
}

TEST_F(SectionTest, ARunawayRegistryCountReadsNoKey) {
    // The section holds a complete first pair, so an empty result shows that the count itself was
    // refused and not that there was nothing to read.
    Profiles("[Visu]\r\nCntRegEntries=-1\r\nHKEY1=HKEY_LOCAL_MACHINE\r\nREG_KEY1=SOFTWARE\\A\r\n");
    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Visu");
    EXPECT_TRUE(l_section.GetRegEntries().empty());
    EXPECT_TRUE(Logged("is no count"));
}

TEST_F(SectionTest, ProgramsAndTheMessagesForTheEndOfTheWholeRestore) {
    // Read puts each message into a store that belongs to the class, not to the section object.
    // The static Pop hands them out in the order the sections were read, A before B, and gives an
    // empty text once none is left. The third Pop also shows that this test leaves no message
    // behind for a later one.
    Profiles("[A]\r\nEXECUTE=C:\\x.exe\r\nEXEC_BEFORE_SAVE=C:\\s.exe\r\n"
             "EXEC_BEFORE_RESTORE=C:\\r.exe\r\nMSG_AFTER_ENTIRE_INST=Reboot the panel\r\n"
             "[B]\r\nMSG_AFTER_ENTIRE_INST=Check the recipes\r\n");
    QVMachineDataSection l_a, l_b;
    l_a.Read(qvtest::kProfilesIni, L"A");
    l_b.Read(qvtest::kProfilesIni, L"B");
    EXPECT_EQ(l_a.GetExecute(), L"C:\\x.exe");
    EXPECT_EQ(l_a.GetExecBeforeSave(), L"C:\\s.exe");
    EXPECT_EQ(l_a.GetExecBeforeRestore(), L"C:\\r.exe");
    EXPECT_EQ(QVMachineDataSection::PopMessageAfterEntireInst(), L"Reboot the panel");
    EXPECT_EQ(QVMachineDataSection::PopMessageAfterEntireInst(), L"Check the recipes");
    EXPECT_EQ(QVMachineDataSection::PopMessageAfterEntireInst(), L"");
}

TEST_F(SectionTest, AProgramLineIsCutAsCreateProcessCutsIt) {
    // The files must exist before the lines are split, since the place of the cut depends on which
    // program is found on the disk.
    m_machine.WriteFile(L"C:\\Tools\\note.exe", "#!/bin/sh\n");
    m_machine.WriteFile(L"C:\\Program Files\\Visu\\stop.exe", "#!/bin/sh\n");
    m_machine.WriteFile(L"C:\\Tools\\bare.exe", "#!/bin/sh\n");
    struct Case {
        const wchar_t* line;
        const wchar_t* program;
        const wchar_t* arguments;
    };
    // An unquoted line is tried at one blank after the other. For the stop.exe line the first try
    // is C:\Program, which does not exist; the next ends at stop.exe, which does, and leaves -f as
    // the argument. Quotes settle the end of the program at once and are removed. A name without
    // an extension is found with .exe added, as with bare.
    const Case l_cases[] = {
        {L"C:\\Tools\\note.exe /q first", L"C:\\Tools\\note.exe", L"/q first"},
        {L"  C:\\Tools\\note.exe  ", L"C:\\Tools\\note.exe", L""},
        {L"C:\\Program Files\\Visu\\stop.exe -f", L"C:\\Program Files\\Visu\\stop.exe", L"-f"},
        {L"\"C:\\Program Files\\Visu\\stop.exe\" -f", L"C:\\Program Files\\Visu\\stop.exe", L"-f"},
        {L"C:\\Tools\\bare /x", L"C:\\Tools\\bare.exe", L"/x"},
        // Nothing exists: the first element, which then is reported missing.
        {L"C:\\Gone\\x.exe /q", L"C:\\Gone\\x.exe", L"/q"},
    };
    for (const Case& l_c : l_cases) {
        // Declared inside the loop, so that a result left from the case before cannot satisfy this
        // one.
        std::wstring l_strProgram, l_strArguments;
        QVMachineDataSection::SplitProgramLine(l_c.line, l_strProgram, l_strArguments);
        EXPECT_EQ(l_strProgram, l_c.program) << l_c.line;
        EXPECT_EQ(l_strArguments, l_c.arguments) << l_c.line;
    }
}

} // namespace
