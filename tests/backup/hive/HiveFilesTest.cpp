/*
 * Saves registry keys into numbered hive files and restores them, on the good path and with
 * missing keys, refused arguments, and read-only, outdated or damaged files. The fixture supplies
 * a key with a value, a subkey with another and a backup folder. The tests save, alter the
 * registry or the file, restore, and then read the state back. A restore finds its file by the
 * folder, base name and number given to the save, and the Outcome tells a missing key or hive from
 * a failure.
 */
#include "backup/hive/HiveFiles.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/KeyNameToHkey.h"
#include "foundation/registry/RegistryValues.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <filesystem>

using qvn::hive::Outcome;

namespace {

constexpr const wchar_t* kRoot = L"HKEY_LOCAL_MACHINE";
constexpr const wchar_t* kKey = L"SOFTWARE\\Line\\Visu";

// A failed read leaves the preset text in place, so a missing value can be told from an empty one.
std::wstring Read(const std::wstring& p_strSubkey, const std::wstring& p_strName) {
    std::wstring l_str = L"<missing>";
    RegReadString(kRoot, p_strSubkey, p_strName, l_str);
    return l_str;
}

bool KeyExists(const std::wstring& p_strSubkey) {
    CRegistry l_reg;
    // Open works below the root that Connect has set, so Connect comes first, and a failed one
    // ends the check with false.
    return l_reg.Connect(KeyNameToHkey(kRoot)) && l_reg.Open(p_strSubkey.c_str());
}

class HiveFilesTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body. The second value lies in a subkey
    // so that the tests can see whether a save and restore take the whole tree.
    void SetUp() override {
        ASSERT_TRUE(RegWriteString(kRoot, kKey, L"Screen", L"1024x768"));
        ASSERT_TRUE(RegWriteDword(kRoot, std::wstring(kKey) + L"\\Alarms", L"Count", 12));
        m_machine.MakeDir(L"D:\\Backup\\Visu");
    }
    // GoogleTest builds a new fixture for each test, so what one test does to this machine does
    // not reach the next.
    qvtest::TestMachine m_machine;
    std::wstring m_strError;
};

} // namespace

TEST(HiveFileName, FolderBaseNumberAndExtension) {
    EXPECT_EQ(qvn::hive::HiveFileName(L"D:\\Backup\\Visu\\", L"Visu", 3),
              L"D:\\Backup\\Visu\\Visu3.rgs");
}

TEST_F(HiveFilesTest, ASavedKeyComesBackExactlyAndValuesTheHiveLacksAreGone) {
    ASSERT_EQ(qvn::hive::SaveKey(kRoot, kKey, L"Visu", 1, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::Done)
        << win::text::WideToUtf8(m_strError);
    EXPECT_TRUE(m_machine.Exists(L"D:\\Backup\\Visu\\Visu1.rgs"));
    // The temporary folder is gone again.
    EXPECT_TRUE(std::filesystem::is_empty(m_machine.HostPath(L"C:\\Temp")));

    // Three kinds of change: a value overwritten, a value added and a subkey added. Merging the
    // hive into the key would repair just the first; the other two vanish only if the restore
    // replaces the key's whole content.
    ASSERT_TRUE(RegWriteString(kRoot, kKey, L"Screen", L"800x600"));
    ASSERT_TRUE(RegWriteString(kRoot, kKey, L"Added", L"after the save"));
    ASSERT_TRUE(RegWriteString(kRoot, std::wstring(kKey) + L"\\NewSub", L"x", L"y"));
    ASSERT_EQ(qvn::hive::RestoreKey(kRoot, kKey, L"Visu", 1, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::Done)
        << win::text::WideToUtf8(m_strError);
    EXPECT_EQ(Read(kKey, L"Screen"), L"1024x768");
    EXPECT_EQ(Read(kKey, L"Added"), L"<missing>");
    EXPECT_FALSE(KeyExists(std::wstring(kKey) + L"\\NewSub"));
    win::DWORD l_dw = 0;
    EXPECT_TRUE(RegReadDword(kRoot, std::wstring(kKey) + L"\\Alarms", L"Count", l_dw));
    EXPECT_EQ(l_dw, 12u);
}

TEST_F(HiveFilesTest, AMissingKeyWritesNoFileAndAnEmptyKeyIsRefused) {
    // A missing key has its own outcome because it need not spoil a job: SaveAllRegEntries in
    // JobRegistryTest returns true with such a key in its queue.
    EXPECT_EQ(qvn::hive::SaveKey(kRoot, L"SOFTWARE\\Nothing", L"Visu", 2, L"D:\\Backup\\Visu\\",
                                 m_strError),
              Outcome::KeyMissing);
    EXPECT_FALSE(m_machine.Exists(L"D:\\Backup\\Visu\\Visu2.rgs"));
    // An empty subkey means the root itself, so accepting it would save, or on a restore replace,
    // everything under HKEY_LOCAL_MACHINE.
    EXPECT_EQ(qvn::hive::SaveKey(kRoot, L"", L"Visu", 1, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::Failed);
    EXPECT_EQ(qvn::hive::RestoreKey(kRoot, L"", L"Visu", 1, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::Failed);
    // Nothing was saved under number 7. The restore reports that and must leave the key alone, as
    // the read below confirms.
    EXPECT_EQ(qvn::hive::RestoreKey(kRoot, kKey, L"Visu", 7, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::HiveMissing);
    EXPECT_EQ(Read(kKey, L"Screen"), L"1024x768");
}

// Windows refuses to overwrite or delete a file with the read-only attribute, so the save has to
// get past it to put the new hive in place.
TEST_F(HiveFilesTest, AReadOnlyHiveFileIsReplaced) {
    m_machine.WriteFile(L"D:\\Backup\\Visu\\Visu1.rgs", "old");
    ASSERT_TRUE(
        win::SetFileAttributes(L"D:\\Backup\\Visu\\Visu1.rgs", win::FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(qvn::hive::SaveKey(kRoot, kKey, L"Visu", 1, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::Done)
        << win::text::WideToUtf8(m_strError);
    EXPECT_NE(m_machine.ReadFile(L"D:\\Backup\\Visu\\Visu1.rgs"), "old");
}

TEST_F(HiveFilesTest, ASaveThatFailsLeavesTheEarlierFileAsItWas) {
    m_machine.WriteFile(L"D:\\Backup\\Visu\\Visu1.rgs", "from an earlier save");
    // Saving a key to a hive file needs SeBackupPrivilege, so withholding it makes the save fail
    // although the key exists. The earlier file must not be given up before the new hive has been
    // written.
    m_machine.Reconfigure("[Privileges]\nWithheld=SeBackupPrivilege\n");
    EXPECT_EQ(qvn::hive::SaveKey(kRoot, kKey, L"Visu", 1, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::Failed);
    EXPECT_NE(m_strError.find(L"Unable to write registry!"), std::wstring::npos);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Visu\\Visu1.rgs"), "from an earlier save");
}

// Unlike a failed save, a missing key removes the older file of its number, even a read-only one.
// If it stayed, a later restore would bring back a key that was absent at the time of the save.
TEST_F(HiveFilesTest, AKeyMissingAtASaveOverAnOlderBackupLeavesNoFileOfItsNumber) {
    m_machine.WriteFile(L"D:\\Backup\\Visu\\Visu2.rgs", "from an earlier save");
    ASSERT_TRUE(
        win::SetFileAttributes(L"D:\\Backup\\Visu\\Visu2.rgs", win::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(qvn::hive::SaveKey(kRoot, L"SOFTWARE\\Nothing", L"Visu", 2, L"D:\\Backup\\Visu\\",
                                 m_strError),
              Outcome::KeyMissing);
    EXPECT_FALSE(m_machine.Exists(L"D:\\Backup\\Visu\\Visu2.rgs"));
    EXPECT_EQ(qvn::hive::RestoreKey(kRoot, L"SOFTWARE\\Nothing", L"Visu", 2, L"D:\\Backup\\Visu\\",
                                    m_strError),
              Outcome::HiveMissing);
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\Nothing"));
}

TEST_F(HiveFilesTest, ACorruptedHiveLeavesTheKeyAsItWasAndSaysSo) {
    ASSERT_EQ(qvn::hive::SaveKey(kRoot, kKey, L"Visu", 1, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::Done);
    std::string l_strHive = m_machine.ReadFile(L"D:\\Backup\\Visu\\Visu1.rgs");
    ASSERT_GT(l_strHive.size(), 20u);
    // XOR with a nonzero value is certain to change the byte, and the file keeps its length, so
    // the damage can be found only by its content.
    l_strHive[l_strHive.size() / 2] ^= 0x5A;
    m_machine.WriteFile(L"D:\\Backup\\Visu\\Visu1.rgs", l_strHive);
    // The value now differs from the saved one, so reading 800x600 after the failed restore shows
    // that the key was neither overwritten nor emptied.
    ASSERT_TRUE(RegWriteString(kRoot, kKey, L"Screen", L"800x600"));
    EXPECT_EQ(qvn::hive::RestoreKey(kRoot, kKey, L"Visu", 1, L"D:\\Backup\\Visu\\", m_strError),
              Outcome::Failed);
    // The number in the text lets this failure be told from others that also end in Failed.
    EXPECT_NE(m_strError.find(L"1015"), std::wstring::npos) << win::text::WideToUtf8(m_strError);
    EXPECT_EQ(Read(kKey, L"Screen"), L"800x600");
    // A key that did not exist before is not left behind empty.
    EXPECT_EQ(qvn::hive::RestoreKey(kRoot, L"SOFTWARE\\Fresh", L"Visu", 1, L"D:\\Backup\\Visu\\",
                                    m_strError),
              Outcome::Failed);
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\Fresh"));
}
