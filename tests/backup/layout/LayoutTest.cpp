// The backup layout on the target: where a source lies in the backup and the folder each copy
// object goes into. Stored backups rely on every row of these tables.

#include "backup/QVBackup.h"
#include "backup/QVBackupCompatibility.h"
#include "foundation/error/QVErrorInteractive.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const wchar_t* source;
    const wchar_t* target;
    const wchar_t* ftp;
    const wchar_t* subdir;
    const wchar_t* expected;
};

const NameCase kCurrentLayout[] = {
    // A drive path is mirrored below the section folder without its root.
    {L"C:\\Data\\Recipes\\a.dat", L"D:\\Backup\\Line\\", L"", L"",
     L"D:\\Backup\\Line\\Data\\Recipes\\a.dat"},
    // The same place without the target's trailing backslash.
    {L"C:\\Data\\Recipes\\a.dat", L"D:\\Backup\\Line", L"", L"",
     L"D:\\Backup\\Line\\Data\\Recipes\\a.dat"},
    // A share path loses its server and share.
    {L"\\\\srv\\share\\Prog\\x.ini", L"D:\\Backup\\Line\\", L"", L"",
     L"D:\\Backup\\Line\\Prog\\x.ini"},
    // A share target keeps its leading pair.
    {L"C:\\Data\\a.dat", L"\\\\srv\\backup\\Line\\", L"", L"",
     L"\\\\srv\\backup\\Line\\Data\\a.dat"},
    // An FTP source lies below a folder named after its item.
    {L"Ftp://user:pw@10.10.10.1/Param/Recipes/a.dat", L"D:\\Backup\\Line\\", L"PLC1", L"",
     L"D:\\Backup\\Line\\PLC1\\Param\\Recipes\\a.dat"},
    // Credentials with ':' or '@', and a lower-case scheme, leave the path below the root.
    {L"ftp://plc:s3cr@t:x@10.10.10.1/Param/a.dat", L"D:\\Backup\\Line\\", L"PLC1", L"",
     L"D:\\Backup\\Line\\PLC1\\Param\\a.dat"},
    // The subfolder is appended as it is given, '/' become '\'.
    {L"C:\\Data/Recipes", L"D:\\Backup\\Line\\", L"", L"\\Sub",
     L"D:\\Backup\\Line\\Data\\Recipes\\Sub"},
    // A folder path keeps its trailing backslash.
    {L"C:\\Prog\\Visu\\", L"D:\\Backup\\Line\\", L"", L"", L"D:\\Backup\\Line\\Prog\\Visu\\"},
};

const NameCase kOlderLayout[] = {
    // Only the last element, directly in the section folder.
    {L"C:\\Data\\Recipes\\a.dat", L"D:\\Backup\\Line\\", L"", L"", L"D:\\Backup\\Line\\a.dat"},
    {L"C:\\Data\\Recipes\\a.dat", L"D:\\Backup\\Line", L"", L"", L"D:\\Backup\\Line\\a.dat"},
    {L"C:\\Prog\\Visu\\", L"D:\\Backup\\Line\\", L"", L"", L"D:\\Backup\\Line\\Visu"},
    // Two sources with one last element share one place.
    {L"C:\\A\\x.ini", L"D:\\Backup\\Line\\", L"", L"", L"D:\\Backup\\Line\\x.ini"},
    {L"C:\\B\\x.ini", L"D:\\Backup\\Line\\", L"", L"", L"D:\\Backup\\Line\\x.ini"},
    // The service-pack folder keeps its parent path below the root.
    {L"C:\\Install\\Servicepacks\\SP3\\", L"D:\\Backup\\Servicepacks\\", L"", L"",
     L"D:\\Backup\\Servicepacks\\Install\\Servicepacks\\"},
    // A share target keeps its leading pair, doubled separators inside collapse.
    {L"C:\\Data\\a.dat", L"\\\\srv\\share\\Backup\\\\", L"", L"", L"\\\\srv\\share\\Backup\\a.dat"},
    {L"a.dat", L"D:\\Backup\\Line\\", L"", L"\\Sub", L"D:\\Backup\\Line\\a.dat\\Sub"},
};

class LayoutTest : public ::testing::Test {
protected:
    qvtest::TestMachine m_machine;
};

TEST_F(LayoutTest, CurrentLayoutMirrorsPathsWithoutRoot) {
    QVBackup l_job;
    for (const NameCase& l_c : kCurrentLayout)
        EXPECT_EQ(l_job.GetBackupFileName(l_c.source, l_c.target, l_c.ftp, l_c.subdir),
                  l_c.expected)
            << l_c.source << " -> " << l_c.target;
}

TEST_F(LayoutTest, OlderLayoutKeepsLastElement) {
    QVBackupCompatibility l_job;
    for (const NameCase& l_c : kOlderLayout)
        EXPECT_EQ(l_job.GetBackupFileName(l_c.source, l_c.target, l_c.ftp, l_c.subdir),
                  l_c.expected)
            << l_c.source << " -> " << l_c.target;
}

TEST_F(LayoutTest, SourceWithoutRootIsRefusedByName) {
    // Mapped onto itself, a save would copy such a file onto itself.
    QVBackup l_job;
    for (const wchar_t* l_pszSource : {L"Data\\x.dat", L".\\Data\\x.dat", L"x"}) {
        try {
            l_job.GetBackupFileName(l_pszSource, L"D:\\Backup\\Line\\", L"", L"");
            ADD_FAILURE() << "no error for " << l_pszSource;
        } catch (const QVErrorInteractive& l_e) {
            EXPECT_NE(l_e.GetMessage().find(l_pszSource), std::wstring::npos) << l_e.GetMessage();
        }
    }
}

// Exposes the staging state a disc save sets.
class StagingJob : public QVBackup {
public:
    void SetBurn(const std::wstring& p_strStagingDir) {
        m_bBurn = true;
        m_strStagingDir = p_strStagingDir;
    }
};

QVFileListEntry Entry(const wchar_t* p_pszFile, const wchar_t* p_pszTargetDir, int p_nFlags = 1,
                      const wchar_t* p_pszUrl = nullptr) {
    QVFileListEntry l_entry;
    l_entry.strFilename = p_pszFile;
    l_entry.strTargetDir = p_pszTargetDir;
    l_entry.strURL = p_pszUrl ? p_pszUrl : p_pszFile;
    l_entry.nFlags = p_nFlags;
    return l_entry;
}

struct TargetCase {
    QVFileListEntry entry;
    const wchar_t* source;
    bool restore;
    bool folder;
    const wchar_t* expected;
};

TEST_F(LayoutTest, TargetNames) {
    const wchar_t* l_pszSection = L"D:\\B\\L\\";
    const TargetCase l_cases[] = {
        // A file goes into the folder that will hold it, a folder onto its own place.
        {Entry(L"C:\\Data\\a.dat", l_pszSection), L"C:\\Data\\a.dat", false, false,
         L"D:\\B\\L\\Data\\"},
        {Entry(L"C:\\Prog\\Visu", l_pszSection), L"C:\\Prog\\Visu", false, true,
         L"D:\\B\\L\\Prog\\Visu\\"},
        // A filter makes the folder one level; its files go where the pattern's folder lies.
        {Entry(L"C:\\Data\\*.dat", l_pszSection), L"C:\\Data\\*.dat", false, true,
         L"D:\\B\\L\\Data\\"},
        // Flag 0x10: the last element directly in the section folder.
        {Entry(L"C:\\Prog\\a.ini", l_pszSection, 0x19), L"C:\\Prog\\a.ini", false, false,
         L"D:\\B\\L\\"},
        {Entry(L"C:\\Prog\\Visu", l_pszSection, 0x19), L"C:\\Prog\\Visu", false, true,
         L"D:\\B\\L\\Visu\\"},
        {Entry(L"C:\\Prog\\Visu\\", L"D:\\B\\L", 0x19), L"C:\\Prog\\Visu\\", false, true,
         L"D:\\B\\L\\Visu\\"},
        // A restore writes back to the machine's place.
        {Entry(L"C:\\Data\\a.dat", l_pszSection), L"D:\\B\\L\\Data\\a.dat", true, false,
         L"C:\\Data\\"},
        {Entry(L"C:\\Prog\\Visu", l_pszSection), L"D:\\B\\L\\Prog\\Visu", true, true,
         L"C:\\Prog\\Visu\\"},
        {Entry(L"C:\\Data\\*.dat", l_pszSection), L"D:\\B\\L\\Data\\*.dat", true, true,
         L"C:\\Data\\"},
        // A target that starts with "ftp", in any case, is written with '/'.
        {Entry(L"C:\\Data\\a.dat", L"Ftp://u:p@10.1.1.1/B/"), L"C:\\Data\\a.dat", false, false,
         L"Ftp://u:p@10.1.1.1/B/Data/"},
        {Entry(L"C:\\Data\\a.dat", L"FTP://u:p@10.1.1.1/B"), L"C:\\Data\\a.dat", false, false,
         L"FTP://u:p@10.1.1.1/B/Data/"},
        {Entry(L"Param/a.dat", l_pszSection, 0x41, L"Ftp://u:p@10.1.1.1/Param/a.dat"),
         L"D:\\B\\L\\PLC1\\Param\\a.dat", true, false, L"Ftp://u:p@10.1.1.1/Param/"},
    };
    QVBackup l_job;
    for (const TargetCase& l_c : l_cases)
        EXPECT_EQ(l_job.CreateTargetName(l_c.entry, l_c.source, l_c.restore, l_c.folder),
                  l_c.expected)
            << l_c.entry.strFilename << (l_c.restore ? " (restore)" : " (save)");
}

TEST_F(LayoutTest, DiscSaveBuildsTheTreeBelowTheStagingFolder) {
    StagingJob l_job;
    l_job.SetBurn(L"C:\\Temp\\qvn1\\");
    EXPECT_EQ(l_job.CreateTargetName(Entry(L"C:\\Data\\a.dat", L"F:\\Backup\\Line\\"),
                                     L"C:\\Data\\a.dat", false, false),
              L"C:\\Temp\\qvn1\\Backup\\Line\\Data\\");
    EXPECT_EQ(l_job.CreateTargetName(Entry(L"C:\\Prog\\Visu", L"F:\\Backup\\Line\\"),
                                     L"C:\\Prog\\Visu", false, true),
              L"C:\\Temp\\qvn1\\Backup\\Line\\Prog\\Visu\\");
}

TEST_F(LayoutTest, WholeFolderFlagIsOneRuleForSaveAndRestore) {
    // What a save with 0x10 writes is what the restore reads back.
    QVBackup l_job;
    QVFileListEntry l_entry = Entry(L"C:\\Cfg\\Computer.xml", L"D:\\B\\Info\\", 0x19);
    EXPECT_EQ(l_job.GetEntryBackupName(l_entry), L"D:\\B\\Info\\Computer.xml");
    EXPECT_EQ(l_job.CreateTargetName(l_entry, l_entry.strURL, false, false), L"D:\\B\\Info\\");
    EXPECT_EQ(l_job.CreateTargetName(l_entry, l_job.GetEntryBackupName(l_entry), true, false),
              L"C:\\Cfg\\");
    // Without the flag the entry is mirrored, in both directions.
    l_entry.nFlags = 9;
    EXPECT_EQ(l_job.GetEntryBackupName(l_entry), L"D:\\B\\Info\\Cfg\\Computer.xml");
}

struct ExclusionCase {
    const wchar_t* item;
    const wchar_t* filename;
    const wchar_t* exclusion;
};

TEST_F(LayoutTest, AddFileSplitsExclusions) {
    const ExclusionCase l_cases[] = {
        {L"C:\\Data |X*.bak", L"C:\\Data", L"*.bak"},
        {L"C:\\Data|X", L"C:\\Data", L""},
        {L"C:\\Data |Xtmp|Xlog", L"C:\\Data", L"tmp;log"},
        {L" C:\\Data ", L" C:\\Data ", L""},
    };
    for (const ExclusionCase& l_c : l_cases) {
        QVBackup l_job;
        l_job.AddFile(l_c.item, L"D:\\B\\L\\", L"", 1);
        ASSERT_EQ(l_job.GetFileList().size(), 1u) << l_c.item;
        const QVFileListEntry& l_entry = l_job.GetFileList().front();
        EXPECT_EQ(l_entry.strFilename, l_c.filename) << l_c.item;
        EXPECT_EQ(l_entry.strURL, l_c.filename) << l_c.item;
        EXPECT_EQ(l_entry.strExclusion, l_c.exclusion) << l_c.item;
        EXPECT_EQ(l_entry.strTargetDir, L"D:\\B\\L\\");
    }
}

TEST_F(LayoutTest, AddFileKeepsQueueOrderAndRefusesEmptyTexts) {
    QVBackup l_job;
    EXPECT_THROW(l_job.AddFile(L"", L"D:\\B\\", L"", 1), QVBackup::XCancel);
    EXPECT_THROW(l_job.AddFile(L"C:\\x", L"", L"", 1), QVBackup::XCancel);
    l_job.AddFile(L"C:\\b", L"D:\\B\\", L"", 1);
    l_job.AddFile(L"C:\\a", L"D:\\B\\", L"", 9);
    l_job.AddFile(L"C:\\c", L"D:\\B\\", L"", 1);
    std::wstring l_strOrder;
    for (const QVFileListEntry& l_entry : l_job.GetFileList()) l_strOrder += l_entry.strFilename;
    EXPECT_EQ(l_strOrder, L"C:\\bC:\\aC:\\c");
}

TEST_F(LayoutTest, TargetOnTheCdDriveIsNoticed) {
    // The default test machine's CD-ROM drive is F:.
    QVBackup l_onDisk;
    l_onDisk.AddFile(L"C:\\a", L"D:\\Backup\\", L"", 1);
    EXPECT_FALSE(l_onDisk.IsTargetOnCd());
    QVBackup l_onCd;
    l_onCd.AddFile(L"C:\\a", L"f:\\Backup\\", L"", 1);
    EXPECT_TRUE(l_onCd.IsTargetOnCd());
    QVBackup l_keysOnCd;
    l_keysOnCd.AddRegEntry(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\X", L"Visu", L"F:\\Backup\\Visu\\");
    EXPECT_TRUE(l_keysOnCd.IsTargetOnCd());
}

TEST(BackupRules, CopyOptions) {
    const std::pair<int, int> l_cases[] = {{0, 0x30}, {1, 0x34},    {2, 0x31},   {3, 0x35},
                                           {9, 0x34}, {0x0A, 0x31}, {0x19, 0x34}};
    for (const auto& l_c : l_cases) EXPECT_EQ(QVBackup::GetCopyOptions(l_c.first), l_c.second);
}

TEST(BackupRules, HiveNumbersStartAgainPerBaseName) {
    QVBackup::RegEntryList l_entries;
    for (const wchar_t* l_pszBase : {L"Visu", L"Visu", L"Plc", L"Plc", L"Plc", L"Visu"})
        l_entries.push_back(QVBackup::RegEntryType{L"HKLM", L"K", l_pszBase, L"D:\\B\\"});
    std::deque<int> l_expected = {1, 2, 1, 2, 3, 1};
    EXPECT_EQ(QVBackup::NumberRegEntries(l_entries), l_expected);
}

TEST(BackupRules, IsNotChar) {
    EXPECT_FALSE(IsNotChar(L"\\", L'\\'));
    EXPECT_TRUE(IsNotChar(L"", L'\\'));
    EXPECT_TRUE(IsNotChar(L"a", L'\\'));
    EXPECT_TRUE(IsNotChar(L"\\\\", L'\\'));
}

} // namespace
