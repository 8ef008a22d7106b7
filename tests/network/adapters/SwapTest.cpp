// The component that swaps pairs of [CD1_Setup] keys of the PC's Computer.ini once.

#include "network/NetworkAssignmentSwap.h"

#include "tests/network/adapters/NetworkFixture.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Pairs = std::vector<cfg::NetworkAssignmentSwap::KeyPair>;

// The value is cut at every parenthesis, and a piece counts only if it is exactly two names with
// one comma between them. Names may hold letters, digits and underscores; a blank, an accented
// letter or an empty name spoils the piece.
TEST(SwapPairs, TwoNamesJoinedByOneCommaBetweenParentheses) {
    struct Case {
        const wchar_t* value;
        Pairs pairs;
    };
    // Pieces are judged one by one: "(A,B)junk(C,D)" falls into "A,B", "junk" and "C,D", and only
    // the middle one is dropped. "((A,B" leaves "A,B" after empty pieces, so it is a pair without
    // any closing parenthesis.
    const Case l_cases[] = {
        {L"(NetworkDescription1,NetworkDescription2)",
         {{L"NetworkDescription1", L"NetworkDescription2"}}},
        {L"(A,B)(C,D)", {{L"A", L"B"}, {L"C", L"D"}}},
        {L"(EtherCat_IO_Adapter,EtherCATAdapter1)",
         {{L"EtherCat_IO_Adapter", L"EtherCATAdapter1"}}},
        // what is not a pair is ignored, the pairs around it count
        {L"(A,B)junk(C,D)", {{L"A", L"B"}, {L"C", L"D"}}},
        {L"(A,B)(x y)(C,D)", {{L"A", L"B"}, {L"C", L"D"}}},
        {L"(A B,C)", {}},
        {L"(A,B,C)", {}},
        {L"( A,B)", {}},
        {L"(,B)(A,)(,)", {}},
        {L"(\u00e9,B)", {}},
        // every parenthesis splits, matched or not
        {L"((((", {}},
        {L"((A,B", {{L"A", L"B"}}},
        {L"A,B)", {{L"A", L"B"}}},
        {L"", {}},
    };
    for (const auto& c : l_cases)
        EXPECT_EQ(cfg::NetworkAssignmentSwap::ParsePairs(c.value), c.pairs) << c.value;
}

class Swap : public qvtest::NetworkTest {
protected:
    // The component with the value of a backup's Computer.ini.
    cfg::NetworkAssignmentSwap FromBackup(const std::string& p_strValue) {
        // The value comes from this file, whereas the keys are swapped in C:\Computer.ini. Each
        // call replaces the backup written before.
        m_machine.WriteFile(L"D:\\Backup\\Computer.ini",
                            "[Quovane]\r\nSwapComponents=" + p_strValue + "\r\n");
        cfg::NetworkAssignmentSwap l_swap;
        // A missing file also reads as success, with an empty value, so this check alone does not
        // show that the value was found.
        EXPECT_TRUE(l_swap.ReadFromComputerIni(L"D:\\Backup\\Computer.ini"));
        return l_swap;
    }
    // The file's raw bytes, so the tests also fix line ends, key order and the keys added.
    std::string LocalIni() const { return m_machine.ReadFile(L"C:\\Computer.ini"); }
};

TEST_F(Swap, OnceAndNeverAgain) {
    m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\nNetworkDescription1=Intel\r\n"
                                             "NetworkDescription2=Realtek\r\nTcpIp=7\r\n");
    // The keys to swap are named in the value; TcpIp is not, and must stay as it is.
    cfg::NetworkAssignmentSwap l_swap = FromBackup("(NetworkDescription1,NetworkDescription2)");
    EXPECT_EQ(l_swap.GetName(), L"NetworkAssignmentSwap");
    EXPECT_TRUE(l_swap.WriteToSystem());
    const std::string l_strSwapped = LocalIni();
    // The swap and its mark end up in the same file: Swapped=1 is what stops later calls, and the
    // value is kept beside it.
    EXPECT_EQ(l_strSwapped,
              "[CD1_Setup]\r\nNetworkDescription1=Realtek\r\n"
              "NetworkDescription2=Intel\r\nTcpIp=7\r\n"
              "[Quovane]\r\nSwapComponents=(NetworkDescription1,NetworkDescription2)\r\n"
              "Swapped=1\r\n");
    // Neither the same component nor another one with a different pair swaps again. Both report
    // success, since an earlier swap is not an error, and swapping twice would undo the first.
    EXPECT_TRUE(l_swap.WriteToSystem());
    EXPECT_TRUE(FromBackup("(TcpIp,NetworkDescription1)").WriteToSystem());
    EXPECT_EQ(LocalIni(), l_strSwapped);

    // The system's value is the one that was swapped, not the later one that changed nothing.
    cfg::NetworkAssignmentSwap l_local;
    EXPECT_TRUE(l_local.ReadFromSystem());
    EXPECT_EQ(l_local.GetValue(), L"(NetworkDescription1,NetworkDescription2)");
}

TEST_F(Swap, LongValuesAndNamesWithUnderscoresGoWhole) {
    // Accented letters as single bytes, so any conversion that alters them on the way shows in the
    // comparison below.
    const std::string l_strA =
        "Intel\xae PRO/1000 MT Netzwerkverbindung f\xfcr Ger\xe4te Caf\xe9 (Kopie) #22";
    // The accented byte stands last, at position 61, so a value cut at 60 would lose it.
    const std::string l_strB = std::string(60, 'x') + "\xe9";
    // Keeps the text long enough for the test to mean something if someone edits it.
    ASSERT_GE(l_strA.size(), 60u);
    m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\nEtherCat_IO_Adapter=" + l_strA +
                                                 "\r\nEtherCATAdapter1=" + l_strB + "\r\n");
    EXPECT_TRUE(FromBackup("(EtherCat_IO_Adapter,EtherCATAdapter1)").WriteToSystem());
    EXPECT_EQ(LocalIni(), "[CD1_Setup]\r\nEtherCat_IO_Adapter=" + l_strB +
                              "\r\nEtherCATAdapter1=" + l_strA +
                              "\r\n[Quovane]\r\nSwapComponents=(EtherCat_IO_Adapter,"
                              "EtherCATAdapter1)\r\nSwapped=1\r\n");
}

TEST_F(Swap, PairsInOrderAndAnEmptyFirstKeySkipped) {
    m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\nA=a\r\nB=b\r\nC=\r\n");
    // (A,B) then (B,C): B holds a by then; (B,A) skipped, B being empty now; (D,A) skipped
    // too, D missing; (a,E) exchanges A (by its name in any case) with the missing E.
    EXPECT_TRUE(FromBackup("(A,B)(B,C)(B,A)(D,A)(a,E)").WriteToSystem());
    // Step by step: (A,B) gives A=b and B=a; (B,C) empties B and gives C=a; (a,E) moves b from A
    // to a new key E. D is not created, because its pair was skipped.
    EXPECT_EQ(LocalIni(), "[CD1_Setup]\r\nA=\r\nB=\r\nC=a\r\nE=b\r\n[Quovane]\r\n"
                          "SwapComponents=(A,B)(B,C)(B,A)(D,A)(a,E)\r\nSwapped=1\r\n");
    // Only an empty first key stops a pair. C was empty too, but as the second key of (B,C) it was
    // exchanged.
    EXPECT_TRUE(Logged("B is empty: not swapped with A"));
    EXPECT_TRUE(Logged("D is empty: not swapped with A"));
}

TEST_F(Swap, AFileThatCannotBeWrittenIsSwappedAtTheNextRestore) {
    const std::string l_strIni =
        "[CD1_Setup]\r\nIpAddress1=150.150.98.1\r\nIpAddress2=172.16.17.1\r\n";
    m_machine.WriteFile(L"C:\\Computer.ini", l_strIni);
    // Read-only lets the component read the keys but not write them.
    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Computer.ini", win::FILE_ATTRIBUTE_READONLY));
    cfg::NetworkAssignmentSwap l_swap = FromBackup("(IpAddress1,IpAddress2)");
    // The failure leaves the file whole, with neither a half-done swap nor the Swapped mark. That
    // is what allows another try.
    EXPECT_FALSE(l_swap.WriteToSystem());
    EXPECT_EQ(LocalIni(), l_strIni);
    EXPECT_TRUE(Logged("Cannot swap the keys of c:\\Computer.ini: error 5"));

    ASSERT_TRUE(win::SetFileAttributes(L"C:\\Computer.ini", win::FILE_ATTRIBUTE_NORMAL));
    // The same component succeeds once the file can be written, so the failed call has not used up
    // its one swap.
    EXPECT_TRUE(l_swap.WriteToSystem());
    EXPECT_EQ(LocalIni(), "[CD1_Setup]\r\nIpAddress1=172.16.17.1\r\nIpAddress2=150.150.98.1\r\n"
                          "[Quovane]\r\nSwapComponents=(IpAddress1,IpAddress2)\r\nSwapped=1\r\n");
}

TEST_F(Swap, NothingIsWrittenWithoutAPair) {
    const std::string l_strIni = "[CD1_Setup]\r\nA=a\r\nB=b\r\n";
    // Nothing at all, only empty pieces, and pieces that are no pairs. The file holds A and B, so
    // a pair wrongly read from the last value would show.
    for (const char* l_pszValue : {"", "((((", "(A B)(A,B,C)"}) {
        m_machine.WriteFile(L"C:\\Computer.ini", l_strIni);
        EXPECT_TRUE(FromBackup(l_pszValue).WriteToSystem()) << l_pszValue;
        // No [Quovane] section is added either, so a later value with a real pair can still be
        // swapped.
        EXPECT_EQ(LocalIni(), l_strIni) << l_pszValue;
    }
    EXPECT_TRUE(Logged("No key pair to swap in \"(A B)(A,B,C)\""));
    EXPECT_TRUE(Logged("Not a key pair: \"A,B,C\""));
}

TEST_F(Swap, TheValueInAndOutOfComputerIniFiles) {
    // 5 characters and 300 make 305, of which 254 are kept: "(A,B)" and 249 times x. The cut is
    // silent, as the read still succeeds.
    cfg::NetworkAssignmentSwap l_swap = FromBackup("(A,B)" + std::string(300, 'x'));
    EXPECT_EQ(l_swap.GetValue().size(), 254u); // a buffer of 255
    // Writes the value alone, without the Swapped mark, which belongs to the PC where the swap was
    // done.
    EXPECT_TRUE(l_swap.WriteToComputerIni(L"D:\\Other.ini"));
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Other.ini"),
              "[Quovane]\r\nSwapComponents=(A,B)" + std::string(249, 'x') + "\r\n");
    // The file is created if needed, as above, but its folder is not.
    EXPECT_FALSE(l_swap.WriteToComputerIni(L"D:\\Missing\\Computer.ini"));
    EXPECT_TRUE(Logged("Cannot write [Quovane] SwapComponents to D:\\Missing\\Computer.ini"));

    // A backup without the file is no error: the value is just empty, and an empty value swaps
    // nothing.
    cfg::NetworkAssignmentSwap l_missing;
    EXPECT_TRUE(l_missing.ReadFromComputerIni(L"D:\\Missing.ini"));
    EXPECT_EQ(l_missing.GetValue(), L"");
}

// Another component of the configuration.
class Other : public cfg::MachineConfigComponentInterface {
public:
    // Takes the name of the real component on purpose, so that only the type can tell the two
    // apart.
    Other() : MachineConfigComponentInterface(L"NetworkAssignmentSwap") {}
    bool WriteToComputerIni(const std::wstring&) override { return true; }
    bool ReadFromComputerIni(const std::wstring&) override { return true; }
    bool WriteToSystem() override { return true; }
    bool ReadFromSystem() override { return true; }
    void Copy(const MachineConfigComponentInterface&) override {}
};

TEST_F(Swap, CopyTakesTheValueOfItsOwnTypeOnly) {
    cfg::NetworkAssignmentSwap l_swap;
    l_swap.Copy(FromBackup("(A,B)"));
    EXPECT_EQ(l_swap.GetValue(), L"(A,B)");
    // Even under the same name, another type is refused.
    Other l_other;
    // Caught by hand rather than with EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
        l_swap.Copy(l_other);
        FAIL() << "no exception";
    } catch (const std::logic_error& l_e) {
        EXPECT_STREQ(l_e.what(), "Different Types!");
    }
    // The refused copy must leave the earlier value in place.
    EXPECT_EQ(l_swap.GetValue(), L"(A,B)");
    EXPECT_TRUE(Logged("Different Types!"));
}

} // namespace
