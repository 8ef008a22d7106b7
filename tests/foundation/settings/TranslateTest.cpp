/*
 * Checks that a text is looked up by a key made from its own words. Translate searches the
 * [Values] section of English.ini for that key, adds the English text when there is none, and
 * otherwise returns what is stored. The file's path depends on the program path, so the fixture
 * calls InitSettingsPaths before each test, and a test that moves the program must call it again.
 */
#include "foundation/settings/Translate.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/support/TestMachine.h"
#include "win/ini/PrivateProfile.h"
#include "win/res/Resources.h"

#include <gtest/gtest.h>

namespace {

// The machine is a member, so it exists before SetUp works out the paths, and each test starts
// with a new one.
class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override { InitSettingsPaths(); }
    static constexpr const wchar_t* kEnglish = L"c:\\quovane\\English.ini";
    static constexpr const wchar_t* kEnglishHost = L"C:\\Quovane\\English.ini"; // as on disk
    qvtest::TestMachine m_machine;
};

TEST(TranslationKey, DropsCaseFillersAndPunctuation) {
    struct Case {
        const wchar_t* pszText;
        const wchar_t* pszKey;
    };
    // Row three loses "Please", "the" and "a", and shortens "value" to VAL and "system" to SYS. A
    // backslash becomes an underscore. The last key is cut at 32 characters, so long texts that
    // differ only after that point share one entry.
    const Case l_cases[] = {
        {L"No Profiles selected!", L"IDS_NOPROFILESSELECTED"},
        {L"no profiles, selected.", L"IDS_NOPROFILESSELECTED"},
        {L"Please check the value of a system", L"IDS_CHECKVALOFSYS"},
        {L"Path C:\\Data is\tmissing?", L"IDS_PATHC_DATAISMISSING"},
        {L"Only %u KBytes left on target,\r\n %u KBytes are needed!",
         L"IDS_ONLY%UKBYTESLEFTONTARGET%UKB"},
    };
    for (const Case& l_c : l_cases)
        EXPECT_EQ(MakeTranslationKey(l_c.pszText), l_c.pszKey) << l_c.pszText;
}

TEST_F(TranslateTest, AddsAMissingTextAndReturnsTheStoredOneAfterwards) {
    EXPECT_EQ(GetTranslationFilePath(), kEnglish);
    EXPECT_EQ(Translate(L"No Profiles selected!"), L"No Profiles selected!");
    EXPECT_EQ(m_machine.ReadFile(kEnglishHost),
              "[Values]\r\nIDS_NOPROFILESSELECTED=No Profiles selected!\r\n");
    EXPECT_EQ(Translate(L"No Profiles selected!"), L"No Profiles selected!");
    ASSERT_TRUE(win::WritePrivateProfileString(L"Values", L"IDS_NOPROFILESSELECTED",
                                               L"Keine Profile gew\u00e4hlt!", kEnglish));
    // Case and the exclamation mark do not enter the key, so this variant finds the same German
    // entry.
    EXPECT_EQ(Translate(L"No profiles selected"), L"Keine Profile gew\u00e4hlt!");
}

TEST_F(TranslateTest, StoresLineBreaksAsMarksAndReturnsThem) {
    EXPECT_EQ(Translate(L"Backup drive not found!\r\nCheck it"),
              L"Backup drive not found!\r\nCheck it");
    // A raw line break would end the ini line and lose "Check it", so the breaks are stored as
    // marks. The call below reads the entry back and must turn them into breaks again.
    EXPECT_NE(m_machine.ReadFile(kEnglishHost).find("=Backup drive not found!{r}{n}Check it\r\n"),
              std::string::npos);
    EXPECT_EQ(Translate(L"Backup drive not found!\r\nCheck it"),
              L"Backup drive not found!\r\nCheck it");
}

// An equals sign left in the key would split the line too early. The lookup would then miss the
// entry and the text would be added again, which the comparison of the file before and after would
// show.
TEST_F(TranslateTest, ATextWithAnEqualsSignIsStoredOnce) {
    EXPECT_EQ(MakeTranslationKey(L"Speed = 4x"), L"IDS_SPEED4X");
    Translate(L"Speed = 4x");
    std::string l_strFile = m_machine.ReadFile(kEnglishHost);
    EXPECT_EQ(Translate(L"Speed = 4x"), L"Speed = 4x");
    EXPECT_EQ(m_machine.ReadFile(kEnglishHost), l_strFile);
}

TEST_F(TranslateTest, ReturnsALongStoredTextWhole) {
    // The first call returns the text it has just added; only the second one reads all 1000
    // characters from the file.
    std::wstring l_strLong(1000, L'x');
    EXPECT_EQ(Translate(l_strLong), l_strLong);
    EXPECT_EQ(Translate(l_strLong), l_strLong);
}

TEST_F(TranslateTest, WithoutAWritableFileReturnsTheEnglishText) {
    // The folder does not exist, so the entry cannot be added, and the caller still gets its text
    // without an error.
    m_machine.Reconfigure("[Machine]\nProgramPath=C:\\Missing\\Quovane.exe\n");
    InitSettingsPaths();
    EXPECT_EQ(Translate(L"Sourcedrive not found!"), L"Sourcedrive not found!");
    EXPECT_FALSE(m_machine.Exists(L"C:\\Missing\\English.ini"));
}

// A program named "English.exe" has English.ini as its own ini: its settings stay untouched.
TEST_F(TranslateTest, NeverWritesIntoTheProgramIni) {
    m_machine.Reconfigure("[Machine]\nProgramPath=C:\\Quovane\\English.exe\n");
    m_machine.WriteFile(L"C:\\Quovane\\English.ini", "[Quovane]\r\nComputerini=c:\\C.ini\r\n");
    InitSettingsPaths();
    EXPECT_EQ(Translate(L"Sourcedrive not found!"), L"Sourcedrive not found!");
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Quovane\\English.ini"),
              "[Quovane]\r\nComputerini=c:\\C.ini\r\n");
}

TEST(LoadResourceString, ReadsTheStringTable) {
    win::SetStringTable({{122, L"Backup drive not found!"}});
    EXPECT_EQ(LoadResourceString(122), L"Backup drive not found!");
    EXPECT_EQ(LoadResourceString(999), L"");
}

} // namespace
