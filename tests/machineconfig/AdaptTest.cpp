// Adapting files, ini entries and database fields from one set of machine numbers to another.

#include "machineconfig/QVDBaseEntryFinder.h"
#include "machineconfig/QVIniEntryFinder.h"
#include "machineconfig/QVMissingFileFinder.h"

#include "tests/machineconfig/FinderFixture.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MachineConfig;

class AdaptTest : public qvtest::FinderTest {
protected:
    // Moves the files listed in the program ini from their names under the source numbers to those
    // under the target numbers. The source has to be set before the call that adapts. Each call
    // uses a new finder, so two calls in one test share only the files and the ini.
    void AdaptFiles(const QVMachineNumbers& p_source, const QVMachineNumbers& p_target) {
        QVMissingFileFinder l_finder(kProgramIni);
        l_finder.SetMachineNumbers(&p_source);
        l_finder.AdaptAllObjectNames(p_target);
    }
    // The names in the folder, sorted.
    std::vector<std::string> Listing(const std::wstring& p_strFolder) {
        // Names that start with a dot are left out, which drops the `.` and `..` entries. A folder
        // that can't be searched gives an empty list, just like an empty folder. Sorting makes the
        // result independent of the order in which the search delivers names.
        std::vector<std::string> l_names;
        win::WIN32_FIND_DATAW l_find;
        win::HANDLE l_h = win::FindFirstFile((p_strFolder + L"\\*").c_str(), &l_find);
        if (l_h == win::INVALID_HANDLE_VALUE) return l_names;
        do {
            if (l_find.cFileName[0] != L'.')
                l_names.push_back(win::text::WideToUtf8(l_find.cFileName));
        } while (win::FindNextFile(l_h, &l_find));
        win::FindClose(l_h);
        std::sort(l_names.begin(), l_names.end());
        return l_names;
    }
};

TEST_F(AdaptTest, FromOneMachinesNumbersToAnothers) {
    // Each section gives a count and then numbered keys for each entry. The placeholders are
    // filled in per machine: for the first one `Number{_}` becomes Number1, and
    // `{TYPE_}\{KOMISSION_}.dat` becomes 123\4711.dat. The second ini entry and the second
    // database row expect `251_4711`, while the data below holds `251-4711`, so they fit only in
    // the form with '_'.
    ProgramIni("[Files Needed]\r\nCnt=2\r\nFile1=D:\\Data\\{TYPE_}\\{KOMISSION_}.dat\r\n"
               "File2=D:\\Data\\common.dat\r\n"
               "[Ini Entries Needed]\r\nCnt=2\r\n"
               "File1=C:\\Machine.ini\r\nSection1=Setup\r\nEntry1=Number{_}\r\n"
               "Value1={KOMISSION_}\r\n"
               "File2=C:\\Machine.ini\r\nSection2=Setup\r\nEntry2=Order\r\n"
               "Value2=251_{KOMISSION1}\r\n"
               "[DBase Entries Needed]\r\nCnt=2\r\n"
               "File1=D:\\Recipe\\{TYPE1}.mdb\r\nTable1=Machine\r\nField1=Number\r\nRow1=1\r\n"
               "Value1={KOMISSION1}\r\n"
               "File2=D:\\Recipe\\{TYPE1}.mdb\r\nTable2=Machine\r\nField2=Number\r\nRow2=2\r\n"
               "Value2=251_{KOMISSION1}\r\n");
    m_machine.WriteFile(L"D:\\Data\\123\\4711.dat", "recipe of 4711");
    m_machine.WriteFile(L"D:\\Data\\common.dat", "common");
    m_machine.WriteFile(L"C:\\Machine.ini",
                        "[Setup]\r\nNumber1=4711\r\nOrder=251-4711\r\nOther=x\r\n");
    qvtest::MakeSqlDatabase(m_machine, L"D:\\Recipe\\123.mdb",
                            "CREATE TABLE Machine(Number TEXT);"
                            "INSERT INTO Machine VALUES ('4711'), ('251-4711');");
    // Type and commission number both change, so the file has to move to another folder as well as
    // take another name.
    const QVMachineNumbers l_source = Numbers({{"123", "4711"}});
    const QVMachineNumbers l_target = Numbers({{"456", "4712"}});

    AdaptFiles(l_source, l_target);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\456\\4712.dat"), "recipe of 4711");
    // The new folder 456 is created on the way, and common.dat, whose pattern has no placeholder,
    // stays where it is.
    EXPECT_EQ(Listing(L"D:\\Data"), (std::vector<std::string>{"123", "456", "common.dat"}));
    // The old folder is emptied but not removed; the listing above still shows it.
    EXPECT_EQ(Listing(L"D:\\Data\\123"), std::vector<std::string>{});

    QVIniEntryFinder l_ini(kProgramIni);
    l_ini.SetMachineNumbers(&l_source);
    l_ini.AdaptAllObjectNames(l_target);
    // The value that fitted only with '_' is adapted from that form.
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Machine.ini"),
              "[Setup]\r\nNumber1=4712\r\nOrder=251_4712\r\nOther=x\r\n");

    // The database under the type of the source: the first row is written; the value that fits
    // only with '_' keeps its own form.
    QVDBaseEntryFinder l_db(kProgramIni);
    l_db.SetMachineNumbers(&l_source);
    // The type stays 123 in the target because `{TYPE1}` is part of the database's path, so source
    // and target both name 123.mdb.
    l_db.AdaptAllObjectNames(Numbers({{"123", "4712"}}));
    // Both rows are joined into one text, so a single comparison covers the changed row and the
    // untouched one.
    EXPECT_EQ(qvtest::QuerySqlDatabase(m_machine, L"D:\\Recipe\\123.mdb",
                                       "SELECT group_concat(Number, ' ') FROM Machine"),
              "4712 251-4711");
}

TEST_F(AdaptTest, MachinesThatSwapNumbersKeepEveryFile) {
    ProgramIni("[Files Needed]\r\nCnt=1\r\nFile1=D:\\Data\\{KOMISSION_}.dat\r\n");
    m_machine.WriteFile(L"D:\\Data\\4711.dat", "first");
    m_machine.WriteFile(L"D:\\Data\\4712.dat", "second");
    // Moving 4711.dat straight onto 4712.dat would destroy the second file before its turn came.
    // The contents have to change places instead.
    AdaptFiles(Numbers({{"123", "4711"}, {"123", "4712"}}),
               Numbers({{"123", "4712"}, {"123", "4711"}}));
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\4712.dat"), "first");
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\4711.dat"), "second");
    // Exactly two names also means that no intermediate file is left behind.
    EXPECT_EQ(Listing(L"D:\\Data"), (std::vector<std::string>{"4711.dat", "4712.dat"}));
}

TEST_F(AdaptTest, AMoveThatFailsLeavesSourceAndOldTarget) {
    ProgramIni("[Files Needed]\r\nCnt=1\r\nFile1=D:\\Data\\{KOMISSION_}.dat\r\n");
    const QVMachineNumbers l_one = Numbers({{"123", "4711"}});
    const QVMachineNumbers l_other = Numbers({{"123", "4712"}});
    struct Case {
        const char* what;
        bool bLockSource;     // a running program keeps the file open
        bool bReadOnlyTarget; // the old target cannot be replaced
    };
    // The two rounds block the same move from 4711.dat to 4712.dat, once at its source and once at
    // its target. In both, the two files must come out with their old contents.
    for (const Case& c :
         {Case{"source held open", true, false}, Case{"old target read-only", false, true}}) {
        m_machine.WriteFile(L"D:\\Data\\4711.dat", "source");
        m_machine.WriteFile(L"D:\\Data\\4712.dat", "old target");
        // The flag is set only after the old target has been written with its content for this
        // round.
        if (c.bReadOnlyTarget) {
            ASSERT_TRUE(
                win::SetFileAttributes(L"D:\\Data\\4712.dat", win::FILE_ATTRIBUTE_READONLY));
        }
        win::HANDLE l_h = win::INVALID_HANDLE_VALUE;
        // The handle shares reading but not deletion. Windows refuses to rename a file held open
        // like that, though its content can still be read.
        if (c.bLockSource)
            l_h = win::CreateFile(L"D:\\Data\\4711.dat", win::GENERIC_READ, win::FILE_SHARE_READ,
                                  nullptr, win::OPEN_EXISTING, 0, nullptr);
        AdaptFiles(l_one, l_other);
        if (l_h != win::INVALID_HANDLE_VALUE) win::CloseHandle(l_h);
        EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\4711.dat"), "source") << c.what;
        EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\4712.dat"), "old target") << c.what;
        // A half-done move would show here as a missing name or an extra one.
        EXPECT_EQ(Listing(L"D:\\Data"), (std::vector<std::string>{"4711.dat", "4712.dat"}))
            << c.what;
        // Takes the read-only flag off again, so that the writes and the swap further down meet an
        // ordinary file.
        win::SetFileAttributes(L"D:\\Data\\4712.dat", win::FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_TRUE(Logged("Unable to move file!"));

    // A swap whose one file cannot move: the other does not take its name.
    m_machine.WriteFile(L"D:\\Data\\4712.dat", "second");
    win::HANDLE l_h =
        win::CreateFile(L"D:\\Data\\4711.dat", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                        win::OPEN_EXISTING, 0, nullptr);
    // 4711.dat is held open and keeps its name, so 4712.dat can't have it. Moving only the free
    // file would overwrite the held one or leave a file under a wrong name, so both must stay.
    AdaptFiles(Numbers({{"123", "4711"}, {"123", "4712"}}),
               Numbers({{"123", "4712"}, {"123", "4711"}}));
    win::CloseHandle(l_h);
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\4711.dat"), "source");
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Data\\4712.dat"), "second");
    EXPECT_EQ(Listing(L"D:\\Data"), (std::vector<std::string>{"4711.dat", "4712.dat"}));

    // Target numbers whose text would lead the name elsewhere move nothing.
    AdaptFiles(l_one, Numbers({{"123", "4712\\..\\..\\Windows\\x"}}));
    // The commission text holds backslashes and `..`, which would make a path out of what should
    // be one file name. The source must keep its name, and no other entry may appear beside it.
    EXPECT_EQ(Listing(L"D:\\Data"), (std::vector<std::string>{"4711.dat", "4712.dat"}));
    EXPECT_FALSE(m_machine.Exists(L"C:\\Windows\\x.dat"));
}

TEST_F(AdaptTest, FailedWritesAreLoggedWithTheirCode) {
    ProgramIni("[Ini Entries Needed]\r\nCnt=1\r\nFile1=C:\\Machine.ini\r\nSection1=Setup\r\n"
               "Entry1=Number\r\nValue1={KOMISSION1}\r\n"
               "[DBase Entries Needed]\r\nCnt=1\r\nFile1=D:\\Recipe.mdb\r\nTable1=Machine\r\n"
               "Field1=Number\r\nRow1=1\r\nValue1={KOMISSION1}\r\n");
    m_machine.WriteFile(L"C:\\Machine.ini", "[Setup]\r\nNumber=4711\r\n");
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Machine.ini", win::FILE_ATTRIBUTE_READONLY));
    // An INTEGER column takes no number written with '_'.
    qvtest::MakeSqlDatabase(
        m_machine, L"D:\\Recipe.mdb",
        "CREATE TABLE Machine(Number INTEGER); INSERT INTO Machine VALUES (4711);");
    // The three sets form a chain: 4711 is what both stores hold at first, 4712 is a number the
    // INTEGER column accepts, and 47_2 is one it doesn't.
    const QVMachineNumbers l_source = Numbers({{"123", "4711"}});
    const QVMachineNumbers l_written = Numbers({{"123", "4712"}});
    const QVMachineNumbers l_target = Numbers({{"123", "47_2"}});

    QVIniEntryFinder l_ini(kProgramIni);
    l_ini.SetMachineNumbers(&l_source);
    l_ini.AdaptAllObjectNames(l_target);
    // The ini file must be unchanged after the refused write, and the log must carry the error
    // code.
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Machine.ini"), "[Setup]\r\nNumber=4711\r\n");
    EXPECT_TRUE(Logged("error 5"));

    QVDBaseEntryFinder l_db(kProgramIni);
    l_db.SetMachineNumbers(&l_source);
    // This first step has to succeed. It shows that the entry, table and row are found, so the
    // failure that follows comes from the value alone.
    l_db.AdaptAllObjectNames(l_written);
    EXPECT_EQ(qvtest::QuerySqlDatabase(m_machine, L"D:\\Recipe.mdb", "SELECT Number FROM Machine"),
              "4712");
    // The row now holds 4712, so the source numbers must follow it. With 4711 still set, the
    // stored value would no longer fit the entry's pattern.
    l_db.SetMachineNumbers(&l_written);
    l_db.AdaptAllObjectNames(l_target);
    // The refused write leaves the row with the number from the step before.
    EXPECT_EQ(qvtest::QuerySqlDatabase(m_machine, L"D:\\Recipe.mdb", "SELECT Number FROM Machine"),
              "4712");
    EXPECT_TRUE(Logged("Unable to write database!"));
    EXPECT_TRUE(Logged("DAO error 3421"));
}

} // namespace
