// The object finders' check on a machine with real files, ini files and a recipe database.

#include "machineconfig/QVDBaseEntryFinder.h"
#include "machineconfig/QVForbiddenFileFinder.h"
#include "machineconfig/QVIniEntryFinder.h"
#include "machineconfig/QVMissingFileFinder.h"
#include "machineconfig/QVObjectFinderSuite.h"

#include "tests/machineconfig/FinderFixture.h"
#include "win/fs/FileOps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MachineConfig;

// Checks what four finders report for lists of wanted or forbidden things in a program ini. A test
// writes that ini and the files or database it speaks of, hands the finder its machine numbers by
// pointer and calls ScanPatterns, whose text lists what failed; matches stay behind in
// GetFoundObjects. The files must be in place before the scan, and a finder can be scanned again
// with other numbers. The last test drives the four through the suite, which reads the numbers
// from Computer.ini and puts a heading above a failing part.
class ObjectFinderTest : public qvtest::FinderTest {
protected:
    // Two machines with commission numbers.
    QVMachineNumbers Two() { return Numbers({{"123", "4711"}, {"456", "4712"}}); }
    // The texts of each found object, "|"-joined.
    static std::vector<std::wstring> Found(const QVObjectFinder& p_finder) {
        std::vector<std::wstring> l_found;
        for (const auto& l_object : p_finder.GetFoundObjects()) {
            // Machines are counted from zero here, so "1,0|..." belongs to the second machine,
            // although placeholders such as {TYPE1} count from one.
            std::wstring l_str = std::to_wstring(l_object.GetMachine()) + L"," +
                                 std::to_wstring(l_object.GetExtension());
            // Empty entries are dropped together with their bar, so an expected string does not
            // show an unused slot.
            for (std::uint32_t l_n = 0; l_n < l_object.GetSize(); ++l_n)
                if (!l_object.GetEntry(l_n).empty()) l_str += L"|" + l_object.GetEntry(l_n);
            l_found.push_back(l_str);
        }
        return l_found;
    }
};

// Entry 1 becomes 123\4711.dat, which exists, and 456\4712.dat, which does not, so it is both
// reported and recorded for the first machine. Entry 2 is satisfied by its second alternative.
// Entry 3 separates its alternatives with a comma instead of a semicolon. {TYPE1} in entry 4 means
// the first machine for both passes, and the empty entry 5 adds nothing.
TEST_F(ObjectFinderTest, MissingFiles) {
    ProgramIni("[Files Needed]\r\nCnt=5\r\n"
               "File1=D:\\Data\\{TYPE_}\\{KOMISSION_}.dat\r\n"
               "File2=D:\\Data\\first.dat;D:\\Data\\second.dat\r\n"
               "File3=D:\\Data\\gone.dat,D:\\Data\\gone too.dat\r\n"
               "File4=D:\\Data\\{TYPE1}.cfg\r\n"
               "File5=\r\n");
    m_machine.WriteFile(L"D:\\Data\\123\\4711.dat", "1");
    m_machine.WriteFile(L"D:\\Data\\second.dat", "2");
    m_machine.WriteFile(L"D:\\Data\\123.cfg", "3");
    const QVMachineNumbers l_numbers = Two();
    QVMissingFileFinder l_finder(kProgramIni);
    l_finder.SetMachineNumbers(&l_numbers);
    // The second machine's file is missing: the pattern is reported once; the alternatives
    // of an entry are reported by the last one.
    EXPECT_EQ(l_finder.ScanPatterns(),
              L"D:\\Data\\{TYPE_}\\{KOMISSION_}.dat\r\nD:\\Data\\gone too.dat\r\n");
    EXPECT_EQ(Found(l_finder),
              (std::vector<std::wstring>{
                  L"0,0|D:\\Data\\{TYPE_}\\{KOMISSION_}.dat|D:\\Data\\123\\4711.dat",
                  L"0,0|D:\\Data\\second.dat|D:\\Data\\second.dat",
                  L"0,0|D:\\Data\\{TYPE1}.cfg|D:\\Data\\123.cfg",
                  // every machine's variation of a name, even the same name
                  L"1,0|D:\\Data\\{TYPE1}.cfg|D:\\Data\\123.cfg"}));

    // Without machines every entry with a placeholder is missing.
    const QVMachineNumbers l_none = Numbers({});
    // The same finder is scanned again: entry 2 has no placeholder and still passes, and the new
    // report holds no line twice, so the first scan's text is not carried over.
    l_finder.SetMachineNumbers(&l_none);
    EXPECT_EQ(l_finder.ScanPatterns(),
              L"D:\\Data\\{TYPE_}\\{KOMISSION_}.dat\r\nD:\\Data\\gone too.dat\r\n"
              L"D:\\Data\\{TYPE1}.cfg\r\n");
}

// SetMachineNumbers is left out on purpose. plain.dat exists, so silence about entry 2 would look
// like a passed check; the report has to say that the entry was not checked.
TEST_F(ObjectFinderTest, MissingFilesWithoutNumbersIsAFailedScanNotAnEmptyReport) {
    ProgramIni("[Files Needed]\r\nCnt=2\r\nFile1=D:\\{TYPE_}.dat\r\nFile2=D:\\plain.dat\r\n");
    m_machine.WriteFile(L"D:\\plain.dat", "");
    QVMissingFileFinder l_finder(kProgramIni);
    EXPECT_EQ(l_finder.ScanPatterns(),
              L"D:\\{TYPE_}.dat\r\n[Files Needed] entry 2 not checked: unexpected exception\r\n");
    EXPECT_TRUE(Logged("Nullpointer"));
    EXPECT_TRUE(Logged("Unexpected exception"));
}

// One machine's file is enough to report an entry: 123.lck is absent, 456.lck exists. In entry 3
// both b.lck and c.lck exist but just b.lck is reported, so the first hit ends the entry.
TEST_F(ObjectFinderTest, ForbiddenFiles) {
    ProgramIni("[Forbidden Files]\r\nCnt=3\r\n"
               "File1=D:\\Plc\\{TYPE_}.lck\r\n"
               "File2=D:\\Plc\\none.lck\r\n"
               "File3=D:\\Plc\\a.lck;D:\\Plc\\b.lck;D:\\Plc\\c.lck\r\n");
    m_machine.WriteFile(L"D:\\Plc\\456.lck", "");
    m_machine.WriteFile(L"D:\\Plc\\b.lck", "");
    m_machine.WriteFile(L"D:\\Plc\\c.lck", "");
    const QVMachineNumbers l_numbers = Two();
    QVForbiddenFileFinder l_finder(kProgramIni);
    l_finder.SetMachineNumbers(&l_numbers);
    // Reported by the alternative that found it.
    EXPECT_EQ(l_finder.ScanPatterns(), L"D:\\Plc\\{TYPE_}.lck\r\nD:\\Plc\\b.lck\r\n");
    EXPECT_TRUE(l_finder.GetFoundObjects().empty());
    // Without machines a file named by the machines' numbers is not there.
    const QVMachineNumbers l_none = Numbers({});
    // 456.lck is still on the disk, yet entry 1 drops out of the report. This is the reverse of
    // the missing files, where the lack of machines makes such an entry fail.
    l_finder.SetMachineNumbers(&l_none);
    EXPECT_EQ(l_finder.ScanPatterns(), L"D:\\Plc\\b.lck\r\n");
}

// {_} is the machine's position counted from one, so entry 1 reads Number1 and expects 4711, then
// Number2 and expects 4712. Entry 3 finds FILLER, which equals neither spelling, and is reported
// by its last alternative. Entry 4 needs 123.ini, which is not there, and is therefore reported by
// "one" and not by "two".
TEST_F(ObjectFinderTest, IniEntries) {
    ProgramIni("[Ini Entries Needed]\r\nCnt=5\r\n"
               "File1=C:\\Machine\\Machine.ini\r\nSection1=Setup\r\nEntry1=Number{_}\r\n"
               "Value1={KOMISSION_}\r\n"
               "File2=C:\\Machine\\Machine.ini\r\nSection2=Setup\r\nEntry2=Order\r\n"
               "Value2=251_{KOMISSION1}\r\n"
               "File3=C:\\Machine\\Machine.ini\r\nSection3=Setup\r\nEntry3=Name\r\n"
               "Value3=Filler;filler\r\n"
               "File4=C:\\Machine\\{TYPE_}.ini\r\nSection4=Setup\r\nEntry4=Name\r\n"
               "Value4=one;two\r\n"
               "File5=C:\\Machine\\Machine.ini\r\nSection5=Setup\r\nEntry5=Order\r\n"
               "Value5=251-{KOMISSION1}\r\n");
    m_machine.WriteFile(L"C:\\Machine\\Machine.ini",
                        "[Setup]\r\nNumber1=4711\r\nNumber2=4712\r\nOrder=251-4711\r\n"
                        "Name=FILLER\r\n");
    const QVMachineNumbers l_numbers = Two();
    QVIniEntryFinder l_finder(kProgramIni);
    l_finder.SetMachineNumbers(&l_numbers);
    // Values are compared with case; a missing ini file ends the entry at its alternative.
    EXPECT_EQ(l_finder.ScanPatterns(), L"filler\r\none\r\n");
    // An object keeps the patterns as written in the program ini and adds the completed value
    // last. Entries 2 and 5 name the first machine's number, yet they are recorded for both
    // machines.
    EXPECT_EQ(Found(l_finder),
              (std::vector<std::wstring>{
                  L"0,0|C:\\Machine\\Machine.ini|Setup|Number{_}|{KOMISSION_}|4711",
                  L"1,0|C:\\Machine\\Machine.ini|Setup|Number{_}|{KOMISSION_}|4712",
                  // fits only with '_' for '-': recorded in that form
                  L"0,0|C:\\Machine\\Machine.ini|Setup|Order|251_{KOMISSION1}|251_4711",
                  L"1,0|C:\\Machine\\Machine.ini|Setup|Order|251_{KOMISSION1}|251_4711",
                  L"0,0|C:\\Machine\\Machine.ini|Setup|Order|251-{KOMISSION1}|251-4711",
                  L"1,0|C:\\Machine\\Machine.ini|Setup|Order|251-{KOMISSION1}|251-4711"}));
}

// Row {_} makes entry 1 read row 1 for 4711 and row 2 for 4712. Entry 2 shows that table and field
// names are matched without case. Entry 4 meets the NULL in row 2 and is reported by its last
// alternative, x; entries 5 to 9 give the five lines with 4711. Entry 10 compares 251_4712 with
// the stored 251-4712.
TEST_F(ObjectFinderTest, DatabaseEntries) {
    qvtest::MakeSqlDatabase(m_machine, L"D:\\Recipe\\123.mdb",
                            "CREATE TABLE Machine(Number TEXT, Kind INTEGER, Ratio REAL);"
                            "INSERT INTO Machine VALUES ('4711', 7, 0.5), ('4712', NULL, 2),"
                            " ('251-4712', 0, 0);");
    // This file exists but holds no database, so entry 9 fails at a later point than entry 8,
    // whose file is absent.
    m_machine.WriteFile(L"D:\\Recipe\\Other.mdb", std::string(4096, 'x'));
    auto l_entry = [](int p_n, const char* p_pszFile, const char* p_pszTable,
                      const char* p_pszField, const char* p_pszRow, const char* p_pszValue) {
        // The five keys of an entry share its number, as in File2, Table2, Field2, Row2 and
        // Value2.
        const std::string l_str = std::to_string(p_n);
        return "File" + l_str + "=" + p_pszFile + "\r\nTable" + l_str + "=" + p_pszTable +
               "\r\nField" + l_str + "=" + p_pszField + "\r\nRow" + l_str + "=" + p_pszRow +
               "\r\nValue" + l_str + "=" + p_pszValue + "\r\n";
    };
    // The database's path has a placeholder, completed for the check as for the adaptation.
    const char* const l_pszDb = "D:\\Recipe\\{TYPE1}.mdb";
    ProgramIni("[DBase Entries Needed]\r\nCnt=10\r\n" +
               l_entry(1, l_pszDb, "Machine", "Number", "{_}", "{KOMISSION_}") +
               l_entry(2, l_pszDb, "machine", "KIND", "1", "7") +
               l_entry(3, l_pszDb, "Machine", "Ratio", "1", "0.5") +
               l_entry(4, l_pszDb, "Machine", "Kind", "2", "0;x") +
               l_entry(5, l_pszDb, "Machine", "Number", "0", "4711") +
               l_entry(6, l_pszDb, "Machine", "Number", "4", "4711") +
               l_entry(7, l_pszDb, "Machine'", "Number", "1", "4711") +
               l_entry(8, "D:\\Recipe\\Missing.mdb", "Machine", "Number", "1", "4711") +
               l_entry(9, "D:\\Recipe\\Other.mdb", "Machine", "Number", "1", "4711") +
               l_entry(10, l_pszDb, "Machine", "Number", "3", "251_{KOMISSION2}"));
    const QVMachineNumbers l_numbers = Two();
    QVDBaseEntryFinder l_finder(kProgramIni);
    l_finder.SetMachineNumbers(&l_numbers);
    // NULL reads as "" and fits no value; row 0, a row past the end, a table name with a quote,
    // a missing file and another engine's file fit nothing.
    EXPECT_EQ(l_finder.ScanPatterns(), L"x\r\n4711\r\n4711\r\n4711\r\n4711\r\n4711\r\n");
    // The second machine's number fits with '_' for '-': found, but not recorded.
    EXPECT_EQ(Found(l_finder),
              (std::vector<std::wstring>{
                  L"0,0|D:\\Recipe\\{TYPE1}.mdb|Machine|Number|{_}|{KOMISSION_}|4711",
                  L"1,0|D:\\Recipe\\{TYPE1}.mdb|Machine|Number|{_}|{KOMISSION_}|4712",
                  L"0,0|D:\\Recipe\\{TYPE1}.mdb|machine|KIND|1|7|7",
                  L"0,0|D:\\Recipe\\{TYPE1}.mdb|Machine|Ratio|1|0.5|0.5"}));
    // The table still has its three rows after the scan, also after the table name with the quote.
    EXPECT_EQ(
        qvtest::QuerySqlDatabase(m_machine, L"D:\\Recipe\\123.mdb", "SELECT count(*) FROM Machine"),
        "3");
}

// D:\x.dat is not written by this test, so a scan of File1 would put it into the report. The exact
// texts for -1, 100000 and abc thus prove that the entry was not looked at.
TEST_F(ObjectFinderTest, BadListsAreReportedAndScanNothing) {
    const QVMachineNumbers l_numbers = Two();
    // 3 + 255 + 3 makes 261 characters. The cut at 259 leaves the "{" and takes "_}" away, so no
    // placeholder remains to be completed.
    const std::string l_strLong = "D:\\" + std::string(255, 'a') + "{_}";
    const struct {
        std::string ini;
        // A null report marks the case whose expected text is computed from l_strLong below.
        const wchar_t* report;
    } l_cases[] = {
        {"Cnt=-1\r\nFile1=D:\\x.dat", L"[Files Needed] Cnt=-1 is no count of entries\r\n"},
        {"Cnt=100000\r\nFile1=D:\\x.dat", L"[Files Needed] Cnt=100000 is no count of entries\r\n"},
        {"Cnt=abc\r\nFile1=D:\\x.dat", L""},
        // Cut to 259 characters, the pattern names no file.
        {"Cnt=1\r\nFile1=" + l_strLong, nullptr},
    };
    for (const auto& c : l_cases) {
        ProgramIni("[Files Needed]\r\n" + c.ini + "\r\n");
        QVMissingFileFinder l_finder(kProgramIni);
        l_finder.SetMachineNumbers(&l_numbers);
        const std::wstring l_strReport = l_finder.ScanPatterns();
        if (c.report)
            EXPECT_EQ(l_strReport, c.report) << c.ini;
        else
            EXPECT_EQ(l_strReport, win::text::Utf8ToWide(l_strLong.substr(0, 259)) + L"\r\n");
    }
}

// One suite object goes through several states of the disk, with ReadMachineNumbers called after a
// change and before ConfigOk and GetReport.
TEST_F(ObjectFinderTest, SuiteReportsUnderTheFourHeadings) {
    m_machine.WriteFile(L"C:\\Computer.ini",
                        "[CD1_Setup]\r\nRtsCount=1\r\nMachineType1=123\r\nMachineNumber1=4711\r\n");
    QVObjectFinderSuite l_suite(L"C:\\Computer.ini", kProgramIni);

    // An empty program ini, and none at all: nothing to check, nothing reported.
    for (bool l_bFile : {true, false}) {
        // The order matters: the first pass writes the file that the second one deletes.
        if (l_bFile)
            ProgramIni("[Quovane]\r\n");
        else
            win::DeleteFile(kProgramIni);
        l_suite.ReadMachineNumbers();
        EXPECT_TRUE(l_suite.ConfigOk());
        EXPECT_EQ(l_suite.GetReport(), L"");
    }

    qvtest::MakeSqlDatabase(m_machine, L"D:\\Recipe.mdb",
                            "CREATE TABLE M(N TEXT); INSERT INTO M VALUES ('1');");
    m_machine.WriteFile(L"D:\\Plc\\123.lck", "");
    m_machine.WriteFile(L"C:\\Machine.ini", "[S]\r\nE=0\r\n");
    // Each part fails once for machine 123 with number 4711: D:\4711.dat is absent, 123.lck
    // exists, E is 0 and not 4711, and {_}{_} becomes 11 while row 1 holds 1.
    ProgramIni("[Files Needed]\r\nCnt=1\r\nFile1=D:\\{KOMISSION1}.dat\r\n"
               "[Forbidden Files]\r\nCnt=1\r\nFile1=D:\\Plc\\{TYPE_}.lck\r\n"
               "[Ini Entries Needed]\r\nCnt=1\r\nFile1=C:\\Machine.ini\r\nSection1=S\r\n"
               "Entry1=E\r\nValue1={KOMISSION_}\r\n"
               "[DBase Entries Needed]\r\nCnt=1\r\nFile1=D:\\Recipe.mdb\r\nTable1=M\r\n"
               "Field1=N\r\nRow1=1\r\nValue1={_}{_}\r\n");
    l_suite.ReadMachineNumbers();
    EXPECT_FALSE(l_suite.ConfigOk());
    EXPECT_EQ(l_suite.GetReport(),
              L"Missing the following files:\r\nD:\\{KOMISSION1}.dat\r\n"
              L"The following file must not exist:\r\n(Maybe the PLC Control must be closed)\r\n"
              L"D:\\Plc\\{TYPE_}.lck\r\n"
              L"Suspicious or missing ini-Entries:\r\n(Please check DCS configuration!)\r\n"
              L"{KOMISSION_}\r\n"
              L"Suspicious or missing DBase-Entries:\r\n(Please check recipe database!)\r\n"
              L"{_}{_}\r\n");

    // One failing part alone, in a copy of the suite that uses its own numbers.
    m_machine.WriteFile(L"D:\\4711.dat", "");
    // These changes cure the file and ini parts; the recipe database stays as it was, so its
    // heading alone remains.
    win::DeleteFile(L"D:\\Plc\\123.lck");
    m_machine.WriteFile(L"C:\\Machine.ini", "[S]\r\nE=4711\r\n");
    // The copy gets no ReadMachineNumbers call, yet it must complete {KOMISSION1} to 4711 to find
    // the new file. A further copy is destroyed first, which would show if copies shared numbers
    // that the first destructor frees.
    QVObjectFinderSuite l_copy(l_suite);
    { QVObjectFinderSuite l_gone(l_copy); }
    EXPECT_FALSE(l_copy.ConfigOk());
    EXPECT_EQ(l_copy.GetReport(),
              L"Suspicious or missing DBase-Entries:\r\n(Please check recipe database!)\r\n"
              L"{_}{_}\r\n");
}

} // namespace
