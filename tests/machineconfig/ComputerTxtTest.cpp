// Computer.txt: what goes with which settings file, the lines as written, and reading files
// that others wrote, however they look.

#include "machineconfig/QVComputerTxt.h"

#include "tests/support/TestMachine.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using win::text::WideToUtf8;

// Checks QVComputerTxt in three steps: which text file belongs to a settings path, what Write puts
// into it, and what Read makes of files in any shape. The format goes by position: station number,
// machine count, a type and a number line for each machine, then an optional network line. Tables
// of cases and random files are written to a test machine and read into a fresh object each time,
// so nothing carries over. Places count from 1 to 4, and a place outside the count reads as empty
// text.
TEST(QVComputerTxt, GoesWithAComputerIniBesideItOrIsTheFileItself) {
    struct Case {
        const wchar_t* ini;
        const wchar_t* txt;
    };
    // The match looks at the end of the file name, without case, and keeps what stands before it:
    // Old_Computer.ini gives Old_Computer.txt. The matched part itself takes the fixed spelling,
    // so COMPUTER.INI becomes Computer.txt.
    const Case l_cases[] = {
        {L"C:\\Computer.ini", L"C:\\Computer.txt"},
        {L"d:\\cfg\\COMPUTER.INI", L"d:\\cfg\\Computer.txt"},
        {L"D:\\Old_Computer.ini", L"D:\\Old_Computer.txt"},
        {L"Computer.ini", L"Computer.txt"},
        // a Computer.txt is read as it stands
        {L"D:\\Backup\\Info\\computer.TXT", L"D:\\Backup\\Info\\computer.TXT"},
        // any other file name has none, whatever its folders are called
        {L"D:\\Cfg\\Machine.ini", L""},
        {L"D:\\Computer.ini\\Machine.ini", L""},
        {L"D:\\Computer.txt\\Machine.ini", L""},
        {L"", L""},
    };
    for (const auto& c : l_cases)
        EXPECT_EQ(QVComputerTxt::PathFor(c.ini), c.txt) << WideToUtf8(c.ini);
}

TEST(QVComputerTxt, WritesItsLinesAndReadsThemBack) {
    qvtest::TestMachine l_machine;
    QVComputerTxt l_txt;
    l_txt.SetStationNumber(42);
    // The count has to come before the machines, since a type set for a place beyond it is
    // dropped, as place 3 shows below.
    l_txt.SetMachineCount(2);
    l_txt.SetMachineType(1, L"123");
    l_txt.SetMachineNumber(1, L"4567");
    l_txt.SetMachineType(2, L"124-M\u00fcller");
    l_txt.SetMachineNumber(2, L"_none");
    l_txt.SetMachineType(3, L"beyond the count"); // not stored
    l_txt.SetNetworkCount(3);
    ASSERT_EQ(l_txt.Write(L"C:\\Computer.txt"), 0u);
    // The file is written in the ANSI code page, where the u with umlaut is the single byte FC.
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Computer.txt"),
              "42\r\n2\r\n123\r\n4567\r\n124-M\xfcller\r\n_none\r\nNetworkCount 3\r\n");

    QVComputerTxt l_read;
    ASSERT_TRUE(l_read.Read(L"C:\\Computer.txt"));
    EXPECT_EQ(l_read.GetStationNumber(), 42);
    EXPECT_EQ(l_read.GetCount(), 2);
    EXPECT_EQ(l_read.GetMachineType(2), L"124-M\u00fcller");
    EXPECT_EQ(l_read.GetMachineNumber(2), L"_none");
    EXPECT_EQ(l_read.GetNetworkCount(), 3) << "the line it writes is the line it reads";
    EXPECT_EQ(l_read.GetMachineType(0), L"");
    EXPECT_EQ(l_read.GetMachineType(3), L"");

    // Write returns an error code with 0 for success, while Read returns true for success. A
    // missing folder, a missing file and a folder in place of a file all have to be reported.
    EXPECT_NE(l_txt.Write(L"C:\\Missing\\Computer.txt"), 0u);
    EXPECT_FALSE(l_read.Read(L"C:\\Missing.txt"));
    EXPECT_FALSE(l_read.Read(L"C:\\Windows"));
}

TEST(QVComputerTxt, ACountOutsideTheFourPlacesStoresZero) {
    QVComputerTxt l_txt;
    for (int l_n : {9, 5, -1}) {
        // Sets a valid count first, so that the 0 checked below comes from the rejected value and
        // not from a new object. The setter does not cut 9 down to 4; only reading a file does
        // that.
        l_txt.SetMachineCount(3);
        l_txt.SetMachineCount(l_n);
        EXPECT_EQ(l_txt.GetCount(), 0) << l_n;
    }
    l_txt.SetMachineCount(4);
    EXPECT_EQ(l_txt.GetCount(), 4);
}

// One file and what must be read from it. Both lists need exactly nCount entries, because the test
// indexes them up to that count.
struct ReadCase {
    const char* name;
    std::string bytes;
    int nStation;
    int nCount;
    std::vector<std::wstring> types;   // places 1 to the count
    std::vector<std::wstring> numbers; // places 1 to the count
    int nNetworks;
};

// Longer than the 259 characters a line keeps. It must stay above kReads, which uses it while it
// is being initialized.
const std::string kLong(300, 'x');

// With a count of 9, places 1 to 4 are filled and the ten lines of machines 5 to 9 are read past;
// otherwise "105" would stand where the network line is looked for. A negative count gives no
// machines, and one too large for an int is held to 4 with the missing lines empty. The NUL case
// passes its length, as a plain literal would end at the NUL.
const ReadCase kReads[] = {
    {"two machines",
     "7\r\n2\r\n123\r\n4567\r\n124\r\n_abc\r\nNetworkCount 3\r\n",
     7,
     2,
     {L"123", L"124"},
     {L"4567", L"_abc"},
     3},
    // the network line matches without case; without one the count is 1
    {"upper case", "7\r\n1\r\n123\r\n4567\r\nNETWORKCOUNT 2\r\n", 7, 1, {L"123"}, {L"4567"}, 2},
    {"no network line", "7\r\n1\r\n123\r\n4567\r\n", 7, 1, {L"123"}, {L"4567"}, 1},
    {"other line", "7\r\n1\r\n123\r\n4567\r\nNetworks 2\r\n", 7, 1, {L"123"}, {L"4567"}, 1},
    // counts beyond the four places: the extra machines are skipped, the network line found
    {"count 9",
     "1\r\n9\r\n101\r\n1001\r\n102\r\n1002\r\n103\r\n1003\r\n104\r\n1004\r\n105\r\n1005\r\n"
     "106\r\n1006\r\n107\r\n1007\r\n108\r\n1008\r\n109\r\n1009\r\nNetworkCount 2\r\n",
     1,
     4,
     {L"101", L"102", L"103", L"104"},
     {L"1001", L"1002", L"1003", L"1004"},
     2},
    {"count -3", "1\r\n-3\r\nNetworkCount 2\r\n", 1, 0, {}, {}, 2},
    {"count 2147483648",
     "1\r\n99999999999\r\n101\r\n1001\r\n",
     1,
     4,
     {L"101", L"", L"", L""},
     {L"1001", L"", L"", L""},
     1},
    // a long line is cut and its rest is not the next line
    {"long line",
     "1\r\n1\r\n" + kLong + "\r\n4567\r\n",
     1,
     1,
     {std::wstring(259, L'x')},
     {L"4567"},
     1},
    {"LF only", "1\n1\n123\n4567\nNetworkCount 4", 1, 1, {L"123"}, {L"4567"}, 4},
    {"empty", "", 0, 0, {}, {}, 1},
    {"letters", "abc\r\nzwei\r\n123\r\n", 0, 0, {}, {}, 1},
    {"missing lines", "3\r\n2\r\n123\r\n", 3, 2, {L"123", L""}, {L"", L""}, 1},
    {"NUL ends the text", std::string("4\r\n1\r\n12\0 3\r\n4567\r\n", 18), 4, 1, {L"12"}, {L""}, 1},
    {"UTF-16",
     "\xff\xfe" + win::text::WideToUtf16Le(L"4\r\n1\r\n123\r\n4567\r\nNetworkCount 2\r\n"),
     4,
     1,
     {L"123"},
     {L"4567"},
     2},
};

TEST(QVComputerTxt, ReadsWhatMakesSenseOfAnyFile) {
    qvtest::TestMachine l_machine;
    for (const auto& c : kReads) {
        l_machine.WriteFile(L"C:\\Computer.txt", c.bytes);
        QVComputerTxt l_txt;
        ASSERT_TRUE(l_txt.Read(L"C:\\Computer.txt")) << c.name;
        EXPECT_EQ(l_txt.GetStationNumber(), c.nStation) << c.name;
        // Fatal, because the loop below would run past the expected lists if the count were
        // larger.
        ASSERT_EQ(l_txt.GetCount(), c.nCount) << c.name;
        for (int l_i = 0; l_i < c.nCount; ++l_i) {
            EXPECT_EQ(l_txt.GetMachineType(l_i + 1), c.types[l_i]) << c.name << " " << l_i;
            EXPECT_EQ(l_txt.GetMachineNumber(l_i + 1), c.numbers[l_i]) << c.name << " " << l_i;
        }
        EXPECT_EQ(l_txt.GetNetworkCount(), c.nNetworks) << c.name;
    }
}

// Files of random lines, digits, signs, NULs, byte-order marks and very long lines: reading
// never crashes and always keeps within the four places and the line length.
TEST(QVComputerTxt, MalformedFilesNeverBreakTheReader) {
    qvtest::TestMachine l_machine;
    // A fixed seed gives the same 300 files on every run, so a run number in a failure message is
    // enough to find the file again.
    std::mt19937 l_random(20240611);
    // The NUL piece is built with a length because a plain "\0" would convert to an empty string.
    // The 10000 digits go beyond both the range of a number and the length of a line.
    const std::vector<std::string> l_pieces = {"\r\n",
                                               "\n",
                                               "\r",
                                               std::string(1, '\0'),
                                               "\xff\xfe",
                                               "-",
                                               "+",
                                               "9",
                                               "4",
                                               "0",
                                               "2147483647",
                                               "-2147483648",
                                               "NetworkCount ",
                                               "networkcount",
                                               "_",
                                               "abc",
                                               "\xe4\xfc",
                                               std::string(10000, '7'),
                                               std::string(500, 'a'),
                                               " ",
                                               "\t"};
    for (int l_nRun = 0; l_nRun < 300; ++l_nRun) {
        std::string l_strBytes;
        // Gives 0 to 39 pieces. With 0 the file is empty, and that must still read successfully.
        const int l_nPieces = static_cast<int>(l_random() % 40);
        for (int l_i = 0; l_i < l_nPieces; ++l_i)
            l_strBytes += l_pieces[l_random() % l_pieces.size()];
        l_machine.WriteFile(L"C:\\Computer.txt", l_strBytes);
        QVComputerTxt l_txt;
        ASSERT_TRUE(l_txt.Read(L"C:\\Computer.txt")) << l_nRun;
        ASSERT_GE(l_txt.GetCount(), 0) << l_nRun;
        ASSERT_LE(l_txt.GetCount(), 4) << l_nRun;
        // Goes one place beyond each end of the valid range 1 to 4, so that the getters are also
        // asked for places that do not exist.
        for (int l_nPlace = 0; l_nPlace <= 5; ++l_nPlace) {
            EXPECT_LE(l_txt.GetMachineType(l_nPlace).size(), QVComputerTxt::kMaxLineChars);
            EXPECT_LE(l_txt.GetMachineNumber(l_nPlace).size(), QVComputerTxt::kMaxLineChars);
            if (l_nPlace == 0 || l_nPlace > l_txt.GetCount()) {
                EXPECT_EQ(l_txt.GetMachineType(l_nPlace), L"") << l_nRun;
            }
        }
    }
}

} // namespace
