// Indirect entries: plain lists and their conversion, lists naming lists, a list that names
// itself, and a list saved with the backup and read back from it by the restore.

#include "backup/QVBackup.h"
#include "backup/profile/ConvertLstToIni.h"
#include "backup/profile/QVMachineDataSection.h"
#include "tests/backup/profile/ProfileMachine.h"
#include "win/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qvtest::ProfileMachine;

TEST(ResolveListLine, RelativeLinesClimbPerElementFullPathsStay) {
    struct Case {
        const wchar_t* list;
        const wchar_t* line;
        const wchar_t* path; // nullptr: refused
    };
    // Elements are taken from left to right. With " sub\\..\\..\\c.ini " the outer blanks go,
    // "sub" is entered and left again, the next ".." leaves Lists, and D:\\Cfg\\c.ini remains.
    // "..\\..\\..\\x" needs three folders where the list has two above it, so it is refused
    // instead of stopping at the root.
    const Case l_cases[] = {
        {L"D:\\Cfg\\Lists\\x.lst", L"a.ini", L"D:\\Cfg\\Lists\\a.ini"},
        {L"D:\\Cfg\\Lists\\x.lst", L"..\\b\\c.ini", L"D:\\Cfg\\b\\c.ini"},
        {L"D:\\Cfg\\Lists\\x.lst", L"..\\..\\x", L"D:\\x"},
        {L"D:\\Cfg\\Lists\\x.lst", L" sub\\..\\..\\c.ini ", L"D:\\Cfg\\c.ini"},
        {L"D:\\Cfg\\Lists\\x.lst", L".\\Data\\", L"D:\\Cfg\\Lists\\Data\\"},
        {L"D:\\Cfg\\Lists\\x.lst", L"..\\..\\..\\x", nullptr},
        // Full paths stay as written.
        {L"D:\\Cfg\\Lists\\x.lst", L"C:\\x", L"C:\\x"},
        {L"D:\\Cfg\\Lists\\x.lst", L"\\\\srv\\share\\d", L"\\\\srv\\share\\d"},
        {L"D:\\Cfg\\Lists\\x.lst", L"\\Root\\y", L"\\Root\\y"},
        {L"D:\\Cfg\\Lists\\x.lst", L"C:\\a\\..\\..\\b", L"C:\\a\\..\\..\\b"},
        // A share's root is the share.
        {L"\\\\srv\\share\\lists\\x.lst", L"..\\y", L"\\\\srv\\share\\y"},
        {L"\\\\srv\\share\\lists\\x.lst", L"..\\..\\y", nullptr},
        // On an FTP device: below the item's base folder, with '/'.
        {L"Param/lists/x.lst", L"a.ini", L"Param/lists/a.ini"},
        {L"Param/lists/x.lst", L"..\\r\\b.dat", L"Param/r/b.dat"},
        {L"Param/lists/x.lst", L"..\\..\\..\\z", nullptr},
        // A section drops the blanks before an item: this one would name "x".
        {L"Param/lists/x.lst", L"..\\..\\ x", nullptr},
        // The device's base folder has no name an entry could give; a drive's root has.
        {L"Param/lists/x.lst", L"..\\..", nullptr},
        {L"x.lst", L".", nullptr},
        {L"D:\\Cfg\\Lists\\x.lst", L"..\\..", L"D:\\"},
        // No file name holds a control character.
        {L"D:\\Cfg\\Lists\\x.lst", L"a.ini\f", nullptr},
        {L"D:\\Cfg\\Lists\\x.lst", L"C:\\a\tb", nullptr},
        {L"Ftp://u:p@10.10.10.1/Param/x.lst", L"..\\y", L"Ftp://u:p@10.10.10.1/y"},
        {L"Ftp://u:p@10.10.10.1/Param/x.lst", L"..\\..\\y", nullptr},
    };
    for (const Case& l_c : l_cases) {
        // A new string for each case, since a refused line must leave the result empty and a path
        // from the case before would hide that.
        std::wstring l_strPath;
        EXPECT_EQ(qvn::ResolveListLine(l_c.list, l_c.line, l_strPath), l_c.path != nullptr)
            << l_c.line;
        EXPECT_EQ(l_strPath, l_c.path ? l_c.path : L"") << l_c.line;
    }
}

// Upper and lower case are alike, and just the end of the last element counts: a folder called
// x.lst does not make its files lists, and ".lst" with nothing before the dot is no list either.
TEST(IsPlainList, TheExtensionOnly) {
    EXPECT_TRUE(qvn::IsPlainList(L"D:\\Cfg\\files.LST"));
    EXPECT_TRUE(qvn::IsPlainList(L"lists/a.lst"));
    EXPECT_FALSE(qvn::IsPlainList(L"D:\\a.lst.ini"));
    EXPECT_FALSE(qvn::IsPlainList(L"D:\\x.lst\\files.ini"));
    EXPECT_FALSE(qvn::IsPlainList(L".lst"));
}

class ListTest : public ::testing::Test, public ProfileMachine {
protected:
    // Returns the names in the order of the section and checks the flags on the way, so a test
    // that compares paths also proves that the entries read back are plain ones. The check is not
    // fatal, so the whole list is still returned.
    static std::vector<std::wstring> Paths(const QVMachineDataSection& p_section) {
        std::vector<std::wstring> l_paths;
        for (const QVFileListEntry& l_e : p_section.GetFileList()) {
            EXPECT_EQ(l_e.nFlags, 0x01)
                << std::string(l_e.strFilename.begin(), l_e.strFilename.end());
            l_paths.push_back(l_e.strFilename);
        }
        return l_paths;
    }
};

TEST_F(ListTest, ThousandsOfPathsAreAllReadBackAndOverlongOnesRefused) {
    std::string l_strList;
    std::vector<std::wstring> l_expected;
    for (int l_n = 0; l_n < 3000; ++l_n) {
        const std::string l_strName = "Recipe" + std::to_string(l_n) + ".dat";
        l_strList += l_strName + (l_n % 3 ? "\r\n" : ";;,\n");
        l_expected.push_back(L"D:\\Lists\\" + std::wstring(l_strName.begin(), l_strName.end()));
    }
    // With "D:\\Lists\\" in front this makes a path of 309 characters. It is refused and reported
    // in its resolved form.
    l_strList += std::string(300, 'x') + "\r\n";
    m_machine.WriteFile(L"D:\\Lists\\all.lst", l_strList);

    // The first path is the one the lines are resolved against, the second the file that is read,
    // the third the ini that is written. They differ for a list on a device, which is read from a
    // local copy.
    const qvn::ListConversion l_result =
        qvn::ConvertLstToIni(L"D:\\Lists\\all.lst", L"D:\\Lists\\all.lst", L"C:\\Temp\\l.ini");
    // A refused line is no error of the conversion: dwError stays 0, and the caller has to look at
    // nRefused to learn of it.
    EXPECT_EQ(l_result.dwError, 0u);
    EXPECT_EQ(l_result.nPaths, 3000u);
    ASSERT_EQ(l_result.nRefused, 1u);
    EXPECT_EQ(l_result.refused.front(), L"D:\\Lists\\" + std::wstring(300, L'x'));

    // Read back through the ordinary section reader, so the count, the order and the spelling are
    // checked as a job would see them.
    QVMachineDataSection l_section;
    l_section.Read(L"C:\\Temp\\l.ini", L"Indirect");
    EXPECT_EQ(Paths(l_section), l_expected);
    // Past the ten keys of a profile section.
    EXPECT_NE(m_machine.ReadFile(L"C:\\Temp\\l.ini").find("Path200="), std::string::npos);
}

TEST_F(ListTest, PathsInQuotesOrEndingInABlankReadBackAsWritten) {
    // Each list one value, which the reader would unquote or trim.
    const std::pair<const char*, std::vector<std::wstring>> l_cases[] = {
        {"..\\..\\'a\r\nb'\r\n", {L"'a", L"Param/lists/b'"}},
        {"..\\..\\\"a\r\nb\"\r\n", {L"\"a", L"Param/lists/b\""}},
        {"c \\d\\..\r\n", {L"Param/lists/c "}},
    };
    // From Param/lists, "..\\..\\'a" gives "'a" and the next line "Param/lists/b'". Joined in one
    // value they begin and end with a quote, and reading a profile value strips such a pair. In "c
    // \\d\\.." the last step removes d and leaves a name ending in a blank, which the reader would
    // trim from the end of a value.
    for (const auto& l_c : l_cases) {
        m_machine.WriteFile(L"D:\\L\\q.lst", l_c.first);
        // The lines are resolved against the path on the device, while the bytes come from the
        // file on D:.
        EXPECT_EQ(
            qvn::ConvertLstToIni(L"Param/lists/q.lst", L"D:\\L\\q.lst", L"C:\\Temp\\q.ini").nPaths,
            l_c.second.size());
        QVMachineDataSection l_section;
        l_section.Read(L"C:\\Temp\\q.ini", L"Indirect");
        EXPECT_EQ(Paths(l_section), l_c.second) << l_c.first;
    }
}

// The lists holding NUL bytes are built with an explicit length, because a string made from the
// pointer alone would end at the first NUL.
TEST_F(ListTest, UnicodeBinaryEmptyAndMissingListsConvertWhatIsThere) {
    // UTF-16 with its byte-order mark, a name beyond the ANSI code page: the ini, which
    // Windows would write in ANSI, is made UTF-16 and keeps what it held.
    m_machine.WriteFile(L"D:\\L\\u.lst", std::string("\xFF\xFE"
                                                     "a\0.\0i\0n\0i\0\r\0\n\0b\0\\\0\x2D"
                                                     "\x4E",
                                                     22));
    // The ini exists beforehand in ANSI, with a letter outside ASCII. Appending UTF-16 to it would
    // spoil the file, so its old text has to be converted along with the new.
    m_machine.WriteFile(L"C:\\Temp\\u.ini", "[Keep]\r\nk=\xE4\r\n");
    EXPECT_EQ(qvn::ConvertLstToIni(L"D:\\L\\u.lst", L"D:\\L\\u.lst", L"C:\\Temp\\u.ini").nPaths,
              2u);
    QVMachineDataSection l_unicode;
    l_unicode.Read(L"C:\\Temp\\u.ini", L"Indirect");
    // The bytes 2D 4E, low byte first, are U+4E2D. A name lost to the ANSI code page would come
    // back as a replacement character.
    EXPECT_EQ(Paths(l_unicode), (std::vector<std::wstring>{L"D:\\L\\a.ini", L"D:\\L\\b\\\u4E2D"}));
    wchar_t l_szKept[8];
    win::GetPrivateProfileString(L"Keep", L"k", L"", l_szKept, 8, L"C:\\Temp\\u.ini");
    EXPECT_STREQ(l_szKept, L"\u00E4");

    // Binary: read up to its first NUL, never past it.
    m_machine.WriteFile(L"D:\\L\\bin.lst", std::string("x.dat\n\0\x01\x02\xFFzz", 11));
    // The count is one: x.dat lies before the NUL, and "zz" behind it must not turn into a second
    // path.
    EXPECT_EQ(qvn::ConvertLstToIni(L"D:\\L\\bin.lst", L"D:\\L\\bin.lst", L"C:\\Temp\\b.ini").nPaths,
              1u);

    // Only separators: an empty Path, no entry.
    m_machine.WriteFile(L"D:\\L\\empty.lst", std::string(5000, ';'));
    EXPECT_EQ(
        qvn::ConvertLstToIni(L"D:\\L\\empty.lst", L"D:\\L\\empty.lst", L"C:\\Temp\\e.ini").nPaths,
        0u);
    EXPECT_NE(m_machine.ReadFile(L"C:\\Temp\\e.ini").find("Path="), std::string::npos);

    // A missing list is checked by its error code, since an empty one has no paths either.
    EXPECT_NE(
        qvn::ConvertLstToIni(L"D:\\L\\gone.lst", L"D:\\L\\gone.lst", L"C:\\Temp\\g.ini").dwError,
        0u);
}

// A machine with lists: a profile naming an ini list that names a plain list and a file.
class IndirectJobTest : public ListTest {
protected:
    // The chain of [Line] is top.ini, which names e.dat and files.lst, which names a.ini and, one
    // folder up from Lists, C:\\Cfg\\b\\c.ini. The profiles name self.ini and gone.ini too, but
    // neither is written here: the cycle test makes the first, and the second has to stay missing.
    IndirectJobTest() {
        m_machine.WriteFile(L"C:\\Cfg\\Lists\\files.lst", "a.ini\r\n..\\b\\c.ini\r\n");
        m_machine.WriteFile(L"C:\\Cfg\\top.ini", "[Indirect]\r\nPath=C:\\Extra\\e.dat\r\n"
                                                 "PATH_INDIRECT=C:\\Cfg\\Lists\\files.lst\r\n");
        Write('1');
        Profiles("[Line]\r\nPATH_INDIRECT=C:\\Cfg\\top.ini\r\n"
                 "[Twice]\r\nPATH_INDIRECT=C:\\Cfg\\Lists\\files.lst;C:\\Cfg\\Lists\\files.lst\r\n"
                 "[Self]\r\nPATH_INDIRECT=C:\\Cfg\\self.ini\r\n"
                 "[Missing]\r\nPATH_INDIRECT=C:\\Cfg\\gone.ini\r\nPATH_OPT=C:\\Extra\r\n");
    }

    // The digit marks the generation of the data: "a1" is what was saved first, "a2" a later
    // change on the machine. The lists are left alone, so the tests can change them separately.
    void Write(char p_c) {
        m_machine.WriteFile(L"C:\\Cfg\\Lists\\a.ini", std::string("a") + p_c);
        m_machine.WriteFile(L"C:\\Cfg\\b\\c.ini", std::string("c") + p_c);
        m_machine.WriteFile(L"C:\\Extra\\e.dat", std::string("e") + p_c);
    }

    // A section hands its entries to the job, and SaveAll carries them out. The section and the
    // job are new for each call, so nothing is carried over from an earlier save.
    QVBackup::RunResult Save(const wchar_t* p_pszSection) {
        QVMachineDataSection l_section;
        l_section.Read(qvtest::kProfilesIni, p_pszSection);
        QVBackup l_job;
        l_section.Save(L"D:\\Backup", &l_job);
        return l_job.SaveAll();
    }
};

TEST_F(IndirectJobTest, ARestoreReadsTheListsFromTheBackupAndPutsTheirFilesBack) {
    ASSERT_EQ(Save(L"Line"), QVBackup::RunResult::Complete);
    // The lists are part of the backup.
    EXPECT_TRUE(m_machine.Exists(L"D:\\Backup\\Line\\Cfg\\top.ini"));
    EXPECT_TRUE(m_machine.Exists(L"D:\\Backup\\Line\\Cfg\\Lists\\files.lst"));

    // The data is changed and both lists are deleted from the machine, so the restore can learn
    // the names of the files from the backup alone.
    Write('2');
    for (const wchar_t* l_psz : {L"C:\\Cfg\\top.ini", L"C:\\Cfg\\Lists\\files.lst"})
        std::filesystem::remove(m_machine.HostPath(l_psz));

    QVMachineDataSection l_section;
    l_section.Read(qvtest::kProfilesIni, L"Line");
    QVBackup l_job;
    // Restore carries out the job itself; unlike a save, it needs no further call on l_job.
    EXPECT_EQ(l_section.Restore(L"D:\\Backup", &l_job), QVMachineDataSection::kRestoreDone);
    // The "1" shows that the saved contents replaced those written by Write('2').
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Cfg\\Lists\\a.ini"), "a1");
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Cfg\\b\\c.ini"), "c1");
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Extra\\e.dat"), "e1");
    EXPECT_TRUE(m_machine.Exists(L"C:\\Cfg\\top.ini"));
    // No temporary folder of a list is left.
    for (const auto& l_item : std::filesystem::directory_iterator(m_machine.HostPath(L"C:\\Temp")))
        EXPECT_FALSE(l_item.is_directory()) << l_item.path();
}

TEST_F(IndirectJobTest, TwoEntriesNamingOneListAreNoCycleAListNamingItselfIsRefused) {
    // The second mention comes after the first list is finished, not from inside it. A check that
    // remembered each list ever read, instead of those still open, would refuse it.
    EXPECT_EQ(Save(L"Twice"), QVBackup::RunResult::Complete);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Twice\\Cfg\\b\\c.ini"), "c1");

    // self.ini names Loop.ini, which names C:\\CFG\\SELF.INI. The spellings differ on purpose: the
    // cycle is found only if case is ignored, as it is in Windows file names.
    m_machine.WriteFile(
        L"C:\\Cfg\\self.ini",
        "[Indirect]\r\nPath=C:\\Extra\\e.dat\r\nPATH_INDIRECT=C:\\Cfg\\Loop.ini\r\n");
    m_machine.WriteFile(L"C:\\Cfg\\loop.ini", "[Indirect]\r\nPATH_INDIRECT=C:\\CFG\\SELF.INI\r\n");
    qvtest::ScriptedBoxes l_boxes;
    l_boxes.Expect(L"List names itself", win::IDOK);
    EXPECT_EQ(Save(L"Self"), QVBackup::RunResult::Incomplete);
    // Refusing the cycle drops the looping entry but not the file named beside it.
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Self\\Extra\\e.dat"), "e1");
}

TEST_F(IndirectJobTest, AMissingListAsksAndMarksTheRunIncompleteAnOptionalOneIsDropped) {
    {
        // OK goes on without the list, so the optional folder after it is still saved; Cancel in
        // the second block ends the save by the exception.
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"File or Folder not found: C:\\Cfg\\gone.ini", win::IDOK);
        EXPECT_EQ(Save(L"Missing"), QVBackup::RunResult::Incomplete);
    }
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Missing\\Extra\\e.dat"), "e1");
    {
        qvtest::ScriptedBoxes l_boxes;
        l_boxes.Expect(L"File or Folder not found: C:\\Cfg\\gone.ini", win::IDCANCEL);
        EXPECT_THROW((void)Save(L"Missing"), QVBackup::XCancel);
    }
    // No answers are scripted here: an entry with these flags is dropped without a question and
    // leaves the result complete.
    QVBackup l_job;
    l_job.AddFile(L"C:\\Cfg\\gone.ini", L"D:\\Backup\\Opt\\", L"", 0x28);
    l_job.AddFile(L"C:\\Extra", L"D:\\Backup\\Opt\\", L"", 0x01);
    EXPECT_EQ(l_job.SaveAll(), QVBackup::RunResult::Complete);
}

TEST_F(IndirectJobTest, RefusedLinesOfAListAskAndMarkTheRunIncomplete) {
    // The list lies two folders below the drive, so its second line climbs one too far, and the
    // third is too long for a path. The first is good and must still be saved.
    m_machine.WriteFile(L"C:\\Cfg\\Lists\\files.lst",
                        "a.ini\r\n..\\..\\..\\above.ini\r\n" + std::string(300, 'y') + "\r\n");
    Profiles("[Line]\r\nPATH_INDIRECT=C:\\Cfg\\Lists\\files.lst\r\n");
    qvtest::ScriptedBoxes l_boxes;
    // One box stands for both refused lines: it shows the first as it was written and counts the
    // other.
    l_boxes.Expect(L"File or Folder not found: ..\\..\\..\\above.ini\r\n(1 more", win::IDOK);
    EXPECT_EQ(Save(L"Line"), QVBackup::RunResult::Incomplete);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Backup\\Line\\Cfg\\Lists\\a.ini"), "a1");
}

} // namespace
