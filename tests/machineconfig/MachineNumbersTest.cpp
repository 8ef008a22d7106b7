// The machine numbers: the setters' rules, the comparison, and reading and writing them in
// Computer.ini with the Computer.txt beside it.

#include "machineconfig/QVMachineNumbers.h"

#include "tests/machineconfig/MachineConfigFixture.h"
#include "win/Windows.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MachineConfig::QVMachineNumbers;
using win::text::WideToUtf8;

// Exercises QVMachineNumbers in memory and against files. Numbers fills an object through the
// setters, which apply their rules, whereas ReadFrom loads one from a path and takes stored text
// as it stands. Reading prefers the ini and falls back to the Computer.txt that goes with that
// path; writing updates the ini and a Computer.txt only if one is already there. Machines and Ini
// turn the results into plain text for comparison. Indexes here start at 0, while the keys in the
// ini start at 1.
struct Machine {
    const wchar_t* type;
    const wchar_t* number;
};

// Builds the object by way of the setters, so the texts must pass their rules and there may be at
// most four machines. A refused entry fails the test at this point instead of distorting the
// comparison later.
QVMachineNumbers Numbers(const std::vector<Machine>& p_machines) {
    QVMachineNumbers l_numbers;
    EXPECT_TRUE(l_numbers.SetCount(static_cast<std::uint32_t>(p_machines.size())));
    for (std::uint32_t l_i = 0; l_i < p_machines.size(); ++l_i) {
        EXPECT_TRUE(l_numbers.SetMachineType(l_i, p_machines[l_i].type));
        EXPECT_TRUE(l_numbers.SetMachineNumber(l_i, p_machines[l_i].number));
    }
    return l_numbers;
}

TEST(QVMachineNumbers, CompareNamesTheFirstDifference) {
    struct Case {
        std::vector<Machine> a, b;
        std::uint32_t nResult;
    };
    // The result says what differs and not at which machine: 0 nothing, 1 the number, 2 the type,
    // 3 the count. The type is looked at before the number, so 123/4567 against 124/4568 gives 2.
    // In the last case but one the first machine differs in its number and the second in its type;
    // the first decides, so the result is 1.
    const Case l_cases[] = {
        {{{L"123", L"4567"}}, {{L"123", L"4567"}}, 0},
        {{{L"123", L"4567"}}, {{L"123", L"4568"}}, 1},
        {{{L"123", L"4567"}}, {{L"124", L"4568"}}, 2},
        {{{L"123", L"4567"}}, {{L"124", L"4567"}}, 2},
        {{{L"123", L"4567"}}, {{L"123", L"4567"}, {L"200", L"1000"}}, 3},
        {{}, {{L"123", L"4567"}}, 3},
        {{}, {}, 0},
        // with case
        {{{L"123abc", L"ab_c"}}, {{L"123ABC", L"ab_c"}}, 2},
        {{{L"123", L"ab_c"}}, {{L"123", L"AB_C"}}, 1},
        // the first machine that differs decides
        {{{L"123", L"4567"}, {L"200", L"1000"}}, {{L"123", L"4568"}, {L"201", L"1000"}}, 1},
        {{{L"123", L"4567"}, {L"200", L"1000"}}, {{L"123", L"4567"}, {L"201", L"1000"}}, 2},
    };
    for (size_t l_i = 0; l_i < std::size(l_cases); ++l_i)
        EXPECT_EQ(Numbers(l_cases[l_i].a).Compare(Numbers(l_cases[l_i].b)), l_cases[l_i].nResult)
            << "case " << l_i;
}

TEST(QVMachineNumbers, SettersStoreOnlyWhatTheRulesAccept) {
    struct Case {
        const wchar_t* text;
        bool bType;
        bool bNumber;
    };
    // The accepted types all start with at least three digits, whatever follows. The accepted
    // numbers either contain an underscore or have four or five digits that are not all zero, so
    // "123456" can be a type but not a number, and "ab_c" the reverse.
    const Case l_cases[] = {
        {L"123", true, false},  {L"123-Extra", true, false}, {L"12", false, false},
        {L"12a", false, false}, {L"a123", false, false},     {L"4567", true, true},
        {L"12345", true, true}, {L"123456", true, false},    {L"0", false, false},
        {L"0000", true, false}, {L"ab_c", false, true},      {L"abc", false, false},
        {L"0_1", false, true},  {L"12_4", false, true},      {L"", false, false},
    };
    for (const auto& c : l_cases) {
        // A new object for each text, so that a refused one must leave the empty string and cannot
        // show an earlier value.
        QVMachineNumbers l_numbers;
        EXPECT_EQ(l_numbers.SetMachineType(2, c.text), c.bType) << WideToUtf8(c.text);
        EXPECT_EQ(l_numbers.GetMachineType(2), c.bType ? c.text : L"") << WideToUtf8(c.text);
        EXPECT_EQ(l_numbers.SetMachineNumber(2, c.text), c.bNumber) << WideToUtf8(c.text);
        EXPECT_EQ(l_numbers.GetMachineNumber(2), c.bNumber ? c.text : L"") << WideToUtf8(c.text);
    }
    QVMachineNumbers l_numbers;
    // Setters and getters treat a bad index differently: setting index 4 is refused, while reading
    // beyond the end gives the last place.
    EXPECT_FALSE(l_numbers.SetMachineType(4, L"123"));
    EXPECT_FALSE(l_numbers.SetMachineNumber(4, L"4567"));
    ASSERT_TRUE(l_numbers.SetMachineType(3, L"399"));
    EXPECT_EQ(l_numbers.GetMachineType(5), L"399") << "an index above 3 reads index 3";
    ASSERT_TRUE(l_numbers.SetCount(3));
    // A refused count leaves the old one in place, unlike QVComputerTxt::SetMachineCount, which
    // stores 0.
    EXPECT_FALSE(l_numbers.SetCount(5));
    EXPECT_EQ(l_numbers.GetCount(), 3u);
}

class MachineNumbersFiles : public qvtest::MachineConfigTest {
protected:
    // Starts from a new object on every call, so nothing from an earlier file remains. The result
    // of Read is not passed on; tests ask GetStatus instead.
    QVMachineNumbers ReadFrom(const std::wstring& p_strPath) {
        QVMachineNumbers l_numbers;
        l_numbers.SetIniFile(p_strPath);
        l_numbers.Read();
        return l_numbers;
    }
    // Gives "type/number" for each machine within the count. A machine whose keys are missing
    // appears as "/" and is not left out.
    static std::vector<std::wstring> Machines(const QVMachineNumbers& p_numbers) {
        std::vector<std::wstring> l_machines;
        for (std::uint32_t l_i = 0; l_i < p_numbers.GetCount(); ++l_i)
            l_machines.push_back(p_numbers.GetMachineType(l_i) + L"/" +
                                 p_numbers.GetMachineNumber(l_i));
        return l_machines;
    }
    std::string Ini(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                    const std::wstring& p_strFile) {
        wchar_t l_sz[300];
        win::GetPrivateProfileString(p_pszSection, p_pszKey, L"<none>", l_sz, 300,
                                     p_strFile.c_str());
        return WideToUtf8(l_sz);
    }
};

// Its machines are 201 and 202, while the ini files of the read tests use 101 to 104, so each
// result shows which file it came from.
const char* const kTwoInTxt = "5\r\n2\r\n201\r\n2001\r\n202\r\n2002\r\nNetworkCount 1\r\n";

TEST_F(MachineNumbersFiles, ReadTakesTheIniOrFallsBackToTheComputerTxt) {
    struct Case {
        const char* name;
        std::string ini; // [CD1_Setup] lines
        std::uint32_t nStatus;
        std::vector<std::wstring> machines;
    };
    // Holds a fifth type on purpose: a RtsCount of 7 is cut to four places, and MachineType5 must
    // not turn up anywhere.
    const std::string l_strFour =
        "MachineType1=101\r\nMachineNumber1=1001\r\nMachineType2=102\r\n"
        "MachineNumber2=1002\r\nMachineType3=103\r\nMachineNumber3=1003\r\n"
        "MachineType4=104\r\nMachineNumber4=1004\r\nMachineType5=105\r\n";
    // Status 0 means the machines came from the ini, 2 that they came from the Computer.txt. A
    // count of -1 has to fall back like 0 or a missing key; taken as a huge unsigned number it
    // would be cut to 4 and read the ini instead.
    const Case l_cases[] = {
        {"RtsCount 7",
         "RtsCount=7\r\n" + l_strFour,
         0,
         {L"101/1001", L"102/1002", L"103/1003", L"104/1004"}},
        {"RtsCount 2", "RtsCount=2\r\n" + l_strFour, 0, {L"101/1001", L"102/1002"}},
        {"RtsCount 0", "RtsCount=0\r\n" + l_strFour, 2, {L"201/2001", L"202/2002"}},
        {"no RtsCount", l_strFour, 2, {L"201/2001", L"202/2002"}},
        {"RtsCount -1", "RtsCount=-1\r\n" + l_strFour, 2, {L"201/2001", L"202/2002"}},
        // stored files may hold what the setters refuse
        {"taken as they stand",
         "RtsCount=1\r\nMachineType1=x\r\nMachineNumber1=0\r\n",
         0,
         {L"x/0"}},
        {"missing keys", "RtsCount=2\r\nMachineType1=101\r\n", 0, {L"101/", L"/"}},
    };
    m_machine.WriteFile(L"C:\\Computer.txt", kTwoInTxt);
    for (const auto& c : l_cases) {
        m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\n" + c.ini);
        QVMachineNumbers l_numbers = ReadFrom(L"C:\\Computer.ini");
        EXPECT_EQ(l_numbers.GetStatus(), c.nStatus) << c.name;
        EXPECT_EQ(Machines(l_numbers), c.machines) << c.name;
        EXPECT_EQ(l_numbers.GetExtensionCount(), 0u) << c.name;
    }
}

TEST_F(MachineNumbersFiles, ExtensionsAreReadWithTheMachinesOnlyAndHeldToFour) {
    m_machine.WriteFile(L"C:\\Computer.ini",
                        "[CD1_Setup]\r\nRtsCount=1\r\nMachineType1=101\r\nMachineNumber1=1001\r\n"
                        "[MachineTypeExtensions]\r\nAdministratedMachines=9\r\nExtension1=A\r\n"
                        "Extension2=B\r\nExtension4=D\r\nExtension5=E\r\n");
    QVMachineNumbers l_numbers = ReadFrom(L"C:\\Computer.ini");
    // The 9 is held to four places. Extension3 is missing and reads as empty without moving
    // Extension4 forward, Extension5 is ignored, and index 7 reads the last place, "D".
    ASSERT_EQ(l_numbers.GetExtensionCount(), 4u);
    EXPECT_EQ(l_numbers.GetExtension(0), L"A");
    EXPECT_EQ(l_numbers.GetExtension(2), L"");
    EXPECT_EQ(l_numbers.GetExtension(7), L"D");
    EXPECT_TRUE(Logged("Extension2\t\tB"));

    // Without machines the extensions stay empty, also from the Computer.txt.
    m_machine.WriteFile(L"C:\\Computer.ini",
                        "[MachineTypeExtensions]\r\nAdministratedMachines=2\r\nExtension1=A\r\n");
    m_machine.WriteFile(L"C:\\Computer.txt", kTwoInTxt);
    l_numbers = ReadFrom(L"C:\\Computer.ini");
    EXPECT_EQ(Machines(l_numbers), (std::vector<std::wstring>{L"201/2001", L"202/2002"}));
    // The ini does name two extensions, but they count only together with machines from the same
    // ini. The fallback brings machines alone.
    EXPECT_EQ(l_numbers.GetExtensionCount(), 0u);
}

TEST_F(MachineNumbersFiles, ComputerTxtIsOnlyTheOneThatGoesWithTheFile) {
    m_machine.WriteFile(L"D:\\Info\\Computer.txt", kTwoInTxt);
    m_machine.WriteFile(L"D:\\Info\\Machine.ini", "[Other]\r\nKey=1\r\n");
    // A Computer.txt path reads its own machines.
    QVMachineNumbers l_numbers = ReadFrom(L"D:\\Info\\Computer.txt");
    EXPECT_EQ(Machines(l_numbers), (std::vector<std::wstring>{L"201/2001", L"202/2002"}));
    // Another file name has no Computer.txt, even with one beside it.
    l_numbers = ReadFrom(L"D:\\Info\\Machine.ini");
    // The status separates a file without machines from a path that was never set, which is
    // checked next.
    EXPECT_EQ(l_numbers.GetStatus(), QVMachineNumbers::kStatusNoMachine);
    EXPECT_EQ(l_numbers.GetCount(), 0u);
    // No path at all.
    l_numbers = ReadFrom(L"");
    EXPECT_EQ(l_numbers.GetStatus(), QVMachineNumbers::kStatusNoIniPath);
    // Neither file there.
    l_numbers = ReadFrom(L"C:\\Computer.ini");
    EXPECT_EQ(l_numbers.GetStatus(), QVMachineNumbers::kStatusNoMachine);
    EXPECT_EQ(l_numbers.GetCount(), 0u);
}

TEST_F(MachineNumbersFiles, WriteUpdatesTheIniAndTheComputerTxtItFinds) {
    m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\nComputerName=PC\r\n");
    m_machine.WriteFile(L"C:\\Computer.txt", kTwoInTxt);
    // One machine more than the Computer.txt has places for, so that the two files must end up
    // different.
    QVMachineNumbers l_numbers = Numbers({{L"301", L"3001"}, {L"302", L"_b"}, {L"303", L"3003"}});
    l_numbers.SetIniFile(L"C:\\Computer.ini");
    EXPECT_TRUE(l_numbers.Write());
    // Compared byte for byte: the existing ComputerName line stays, the new keys follow it in the
    // order they are written, and the extension count is written even when it is 0.
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Computer.ini"),
              "[CD1_Setup]\r\nComputerName=PC\r\nRtsCount=3\r\nMachineType1=301\r\n"
              "MachineNumber1=3001\r\nMachineType2=302\r\nMachineNumber2=_b\r\n"
              "MachineType3=303\r\nMachineNumber3=3003\r\n"
              "[MachineTypeExtensions]\r\nAdministratedMachines=0\r\n");
    // The file's own count stays, and with it the places it has.
    EXPECT_EQ(m_machine.ReadFile(L"C:\\Computer.txt"),
              "5\r\n2\r\n301\r\n3001\r\n302\r\n_b\r\nNetworkCount 1\r\n");

    // Without a Computer.txt none is made.
    m_machine.WriteFile(L"D:\\Cfg\\Computer.ini", "");
    l_numbers.SetIniFile(L"D:\\Cfg\\Computer.ini");
    EXPECT_TRUE(l_numbers.Write());
    EXPECT_FALSE(m_machine.Exists(L"D:\\Cfg\\Computer.txt"));
}

TEST_F(MachineNumbersFiles, WriteToAnIniOfAnotherNameNeverPutsComputerTxtLinesInIt) {
    m_machine.WriteFile(L"D:\\Cfg\\Machine.ini", "[Line]\r\nSpeed=120\r\n");
    m_machine.WriteFile(L"D:\\Cfg\\Computer.txt", kTwoInTxt);
    QVMachineNumbers l_numbers = Numbers({{L"301", L"3001"}});
    // This file name has no Computer.txt that goes with it. The one in the same folder must
    // therefore stay as it was, and the ini must gain only sections and keys.
    l_numbers.SetIniFile(L"D:\\Cfg\\Machine.ini");
    EXPECT_TRUE(l_numbers.Write());
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Cfg\\Machine.ini"),
              "[Line]\r\nSpeed=120\r\n[CD1_Setup]\r\nRtsCount=1\r\nMachineType1=301\r\n"
              "MachineNumber1=3001\r\n[MachineTypeExtensions]\r\nAdministratedMachines=0\r\n");
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Cfg\\Computer.txt"), kTwoInTxt);
}

TEST_F(MachineNumbersFiles, WriteSaysWhatWasNotWritten) {
    QVMachineNumbers l_numbers = Numbers({{L"301", L"3001"}});
    // A read-only Computer.ini.
    m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\nRtsCount=1\r\n");
    // The file is made first and locked afterwards, because the attribute would also stand in the
    // way of the test's own setup.
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Computer.ini", win::FILE_ATTRIBUTE_READONLY));
    l_numbers.SetIniFile(L"C:\\Computer.ini");
    EXPECT_FALSE(l_numbers.Write());
    // RtsCount is the first key written, so it is named in the log. Error 5 is Windows' access
    // denied.
    EXPECT_TRUE(Logged("Cannot write [CD1_Setup] RtsCount to C:\\Computer.ini: error 5"));
    // A read-only Computer.txt beside a writable ini.
    m_machine.WriteFile(L"D:\\Computer.ini", "");
    m_machine.WriteFile(L"D:\\Computer.txt", kTwoInTxt);
    ASSERT_TRUE(win::SetFileAttributes(L"D:\\Computer.txt", win::FILE_ATTRIBUTE_READONLY));
    l_numbers.SetIniFile(L"D:\\Computer.ini");
    EXPECT_FALSE(l_numbers.Write());
    // The false result covers both files together: the ini was already written when the
    // Computer.txt failed, and it is not taken back. A caller that gets false cannot conclude that
    // nothing changed.
    EXPECT_EQ(Ini(L"CD1_Setup", L"MachineNumber1", L"D:\\Computer.ini"), "3001");
    EXPECT_TRUE(Logged("Cannot write D:\\Computer.txt: error 5"));
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Computer.txt"), kTwoInTxt);
    // No ini path at all.
    l_numbers.SetIniFile(L"");
    // Without a path there is nowhere to write, and that too must count as a failure and not as
    // nothing to do.
    EXPECT_FALSE(l_numbers.Write());
}

} // namespace
