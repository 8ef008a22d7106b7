// The computer-name component: its default name, the names Windows accepts, the five registry
// places, and a rename that waits for the next boot.

#include "machineconfig/ComputerName.h"

#include "foundation/registry/RegistryValues.h"
#include "machineconfig/QVMachineNumbers.h"
#include "tests/machineconfig/MachineConfigFixture.h"
#include "win/Windows.h"
#include "win/machine/Boot.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using win::text::WideToUtf8;

// Drives cfg::ComputerName through a test machine's files and registry, from choosing a name to
// booting under it. Named and SetMachine write small ini files and load them into the component
// and into the machine numbers it builds a default name from. WriteToSystem and ApplyDefaultName
// then act on the registry, which Value reads back, while ActiveName asks for the name the PC is
// running under. The two differ until a boot, so the tests check them separately. The log and the
// process-wide reboot flag come from the base fixture.
constexpr const wchar_t* kHklm = L"HKEY_LOCAL_MACHINE";
constexpr const wchar_t* kNameKey =
    L"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
constexpr const wchar_t* kWinlogon = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr const wchar_t* kFba = L"SYSTEM\\CurrentControlSet\\Control\\WindowsEmbedded\\FBA\\0";
constexpr const wchar_t* kTcpip = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

std::wstring Value(const wchar_t* p_pszKey, const wchar_t* p_pszName) {
    std::wstring l_str = L"<none>";
    RegReadString(kHklm, p_pszKey, p_pszName, l_str);
    return l_str;
}

// GetComputerName takes the buffer size in l_n and gives back the length without the terminator,
// so the string is built from exactly that many characters.
std::wstring ActiveName() {
    wchar_t l_sz[64];
    win::DWORD l_n = 64;
    return win::GetComputerName(l_sz, &l_n) ? std::wstring(l_sz, l_n) : L"<failed>";
}

class ComputerNameTest : public qvtest::MachineConfigTest {
protected:
    // Machine 1 of Computer.ini as the file holds it, taken without the setters' rules.
    void SetMachine(const std::string& p_strType, const std::string& p_strNumber) {
        // The text goes through a file because the setters refuse numbers such as "0" and the
        // empty one, which the default-name cases need. RtsCount has to be 1: with 0, Read would
        // take no machine from the ini.
        m_machine.WriteFile(L"D:\\Numbers.ini",
                            "[CD1_Setup]\r\nRtsCount=1\r\nMachineType1=" + p_strType +
                                "\r\nMachineNumber1=" + p_strNumber + "\r\n");
        m_numbers.SetIniFile(L"D:\\Numbers.ini");
        m_numbers.Read();
    }
    // The component with the name [CD1_Setup] ComputerName gives.
    cfg::ComputerName Named(const std::string& p_strName) {
        m_machine.WriteFile(L"D:\\Name.ini", "[CD1_Setup]\r\nComputerName=" + p_strName + "\r\n");
        cfg::ComputerName l_name(&m_numbers);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns the component cannot do.
        EXPECT_TRUE(l_name.ReadFromComputerIni(L"D:\\Name.ini"));
        return l_name;
    }

    // A fixture member, so that it outlives each component built with its address, also those that
    // Named returns to the test.
    MachineConfig::QVMachineNumbers m_numbers;
};

TEST_F(ComputerNameTest, TheDefaultNameFollowsMachineOne) {
    struct Case {
        const char* type;
        const char* number;
        const wchar_t* name;
    };
    // The type goes into the name only where the number starts with a positive number. 4567 and
    // 12_4 do and give T-M123-4567 and T-M123-12_4; 0, AB_CD, the empty text and -12 do not and
    // simply follow "T-".
    const Case l_cases[] = {
        {"123", "4567", L"T-M123-4567"}, {"123", "0", L"T-0"},
        {"123", "AB_CD", L"T-AB_CD"},    {"123", "", L"T-"},
        {"123", "-12", L"T--12"},        {"123", "12_4", L"T-M123-12_4"},
    };
    for (const auto& c : l_cases) {
        SetMachine(c.type, c.number);
        cfg::ComputerName l_name(&m_numbers);
        // GetName is the component's own fixed name and not the PC's; the PC's name is
        // GetComputerName.
        EXPECT_EQ(l_name.GetName(), L"ComputerName");
        l_name.MakeDefaultName();
        EXPECT_EQ(l_name.GetComputerName(), c.name) << c.number;
        // An empty or missing name in the ini is the default name too.
        EXPECT_EQ(Named("").GetComputerName(), c.name) << c.number;
    }
    // The section is there, in lower case, but without the key. The machine is still that of the
    // last case, 123 and 12_4, hence the name expected below.
    m_machine.WriteFile(L"D:\\Name.ini", "[cd1_setup]\r\nOther=1\r\n");
    cfg::ComputerName l_name(&m_numbers);
    l_name.ReadFromComputerIni(L"D:\\Name.ini");
    EXPECT_EQ(l_name.GetComputerName(), L"T-M123-12_4");
    EXPECT_EQ(Named("PC-7").GetComputerName(), L"PC-7");
}

TEST_F(ComputerNameTest, OnlyANameWindowsAcceptsReachesTheRegistry) {
    struct Case {
        std::string name;
        bool bAccepted;
    };
    // The refused names each break one rule: digits alone are refused while "1A" passes, and 64
    // characters are one more than the 63 a host name label may have.
    const Case l_cases[] = {
        {"T-M123-4567", true},
        {"a", true},
        {"PC_1", true},
        {"1A", true},
        {std::string(63, 'a'), true},
        {"12345", false},
        {"PC 7", false},
        {"PC\\7", false},
        {"pc.local", false},
        {"PC#1", false},
        {"M\xfcller", false},
        {std::string(64, 'a'), false},
    };
    for (const auto& c : l_cases) {
        cfg::ComputerName l_name = Named(c.name);
        EXPECT_EQ(l_name.WriteToSystem(), c.bAccepted) << c.name;
        const std::wstring l_strName = l_name.GetComputerName();
        EXPECT_EQ(Value(kTcpip, L"Hostname"), c.bAccepted ? l_strName : L"<none>") << c.name;
        // This key holds the NetBIOS name, so of the name with 63 characters only the first 15
        // arrive here, while Hostname gets all of it. After a refusal the machine's initial QVTEST
        // must still stand.
        EXPECT_EQ(Value(kNameKey, L"ComputerName"),
                  c.bAccepted ? l_strName.substr(0, 15) : L"QVTEST")
            << c.name;
        if (!c.bAccepted) {
            EXPECT_TRUE(Logged("\" refused")) << c.name;
        }
        // Puts both checked keys back to their starting state. Otherwise a refused name would be
        // compared with what the last accepted one left behind.
        RegWriteString(kHklm, kNameKey, L"ComputerName", L"QVTEST");
        win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, kTcpip);
    }
}

// A clock that moves one second at every reading, so each key's last write time shows when it
// was written.
class TickingClock : public win::FakeClock {
public:
    // Moves the clock before reading it, so that no two readings are equal. The qualified call
    // reaches the base clock and not this override again.
    std::chrono::system_clock::time_point Now() override {
        Advance(std::chrono::seconds(1));
        return FakeClock::Now();
    }
};

// Joins the two halves of the FILETIME into one number that can be compared; the high half is
// widened first, as a 32-bit value cannot be shifted by 32. A key that does not open gives 0,
// which sorts before every real time.
win::ULONGLONG WriteTime(const wchar_t* p_pszKey) {
    win::HKEY l_h = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, p_pszKey, 0, win::KEY_READ, &l_h)) return 0;
    win::FILETIME l_ft{};
    win::RegQueryInfoKey(l_h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, &l_ft);
    win::RegCloseKey(l_h);
    return (static_cast<win::ULONGLONG>(l_ft.dwHighDateTime) << 32) | l_ft.dwLowDateTime;
}

TEST_F(ComputerNameTest, TheFivePlacesAreWrittenInOrderWithTheirKeysMade) {
    auto l_pPrevious = win::SetClock(std::make_shared<TickingClock>());
    cfg::ComputerName l_name = Named("LINE-07-PACKER-WEST");
    EXPECT_TRUE(l_name.WriteToSystem());
    // The former clock returns before the checks, because an ASSERT that fails leaves the test at
    // once and would skip this line.
    win::SetClock(l_pPrevious);

    EXPECT_EQ(Value(kNameKey, L"ComputerName"), L"LINE-07-PACKER-") << "NetBIOS: 15 characters";
    EXPECT_EQ(Value(kWinlogon, L"DefaultDomainName"), L"LINE-07-PACKER-WEST");
    EXPECT_EQ(Value(kFba, L"ComputerName"), L"LINE-07-PACKER-WEST");
    EXPECT_EQ(Value(kTcpip, L"Hostname"), L"LINE-07-PACKER-WEST");
    EXPECT_EQ(Value(kTcpip, L"NV Hostname"), L"LINE-07-PACKER-WEST");
    // Five places but four keys: strict comparison works because the ticking clock gives each key
    // a time of its own.
    EXPECT_LT(WriteTime(kNameKey), WriteTime(kWinlogon));
    EXPECT_LT(WriteTime(kWinlogon), WriteTime(kFba));
    EXPECT_LT(WriteTime(kFba), WriteTime(kTcpip));
    win::HKEY l_h = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kTcpip, 0, win::KEY_READ, &l_h), 0);
    wchar_t l_sz[32];
    win::DWORD l_cch = 32;
    // Hostname and NV Hostname share a key and so a write time. Their order is taken from the
    // enumeration instead, where Hostname must come first.
    ASSERT_EQ(win::RegEnumValue(l_h, 0, l_sz, &l_cch, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(l_sz, L"Hostname");
    win::RegCloseKey(l_h);

    cfg::ComputerName l_read(&m_numbers);
    EXPECT_TRUE(l_read.ReadFromSystem());
    // Reading takes the NetBIOS name, so a name longer than 15 characters does not come back
    // whole.
    EXPECT_EQ(l_read.GetComputerName(), L"LINE-07-PACKER-");
}

TEST_F(ComputerNameTest, APlaceThatCannotBeWrittenIsLoggedAndTheOthersAreStillWritten) {
    win::HKEY l_h = nullptr;
    // A stable key cannot be made under a volatile one; Windows answers with error 1021. Making
    // the parent volatile thus blocks the FBA place and no other.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                                  L"SYSTEM\\CurrentControlSet\\Control\\WindowsEmbedded", 0,
                                  nullptr, win::REG_OPTION_VOLATILE, win::KEY_ALL_ACCESS, nullptr,
                                  &l_h, nullptr),
              0);
    win::RegCloseKey(l_h);
    cfg::ComputerName l_name = Named("PC-7");
    EXPECT_FALSE(l_name.WriteToSystem());
    EXPECT_TRUE(Logged("Cannot write HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
                       "WindowsEmbedded\\FBA\\0 ComputerName: error 1021"));
    EXPECT_EQ(Value(kFba, L"ComputerName"), L"<none>");
    EXPECT_EQ(Value(kNameKey, L"ComputerName"), L"PC-7");
    EXPECT_EQ(Value(kWinlogon, L"DefaultDomainName"), L"PC-7");
    // Tcpip comes after the blocked place in the writing order, so these values show that the
    // failure did not end the run.
    EXPECT_EQ(Value(kTcpip, L"Hostname"), L"PC-7");
    EXPECT_EQ(Value(kTcpip, L"NV Hostname"), L"PC-7");
}

TEST_F(ComputerNameTest, ApplyingTheDefaultNameRenamesThePcAtItsNextBoot) {
    SetMachine("123", "4567");
    cfg::ComputerName l_name(&m_numbers);
    EXPECT_TRUE(l_name.ApplyDefaultName(L"c:\\Computer.ini"));
    EXPECT_TRUE(g_bRebootRequired);
    EXPECT_EQ(Value(kTcpip, L"Hostname"), L"T-M123-4567");
    wchar_t l_sz[64];
    win::GetPrivateProfileString(L"CD1_Setup", L"ComputerName", L"", l_sz, 64, L"c:\\Computer.ini");
    EXPECT_STREQ(l_sz, L"T-M123-4567");
    EXPECT_EQ(ActiveName(), L"QVTEST") << "the PC runs under its old name until it boots";
    ASSERT_EQ(win::machine::Boot(), 0u);
    EXPECT_EQ(ActiveName(), L"T-M123-4567");

    // The same name again needs no restart.
    g_bRebootRequired = false;
    // Success and the need for a restart are separate answers: the call returns true and leaves
    // the flag low, now that the PC already runs under this name.
    EXPECT_TRUE(l_name.ApplyDefaultName(L"c:\\Computer.ini"));
    EXPECT_FALSE(g_bRebootRequired);
}

TEST_F(ComputerNameTest, ARefusedDefaultNameWritesNothing) {
    SetMachine("123 x", "4567");
    cfg::ComputerName l_name(&m_numbers);
    EXPECT_FALSE(l_name.ApplyDefaultName(L"c:\\Computer.ini"));
    // The component keeps the refused name; only the registry and the ini are spared.
    EXPECT_EQ(l_name.GetComputerName(), L"T-M123 x-4567");
    EXPECT_FALSE(g_bRebootRequired);
    EXPECT_EQ(Value(kNameKey, L"ComputerName"), L"QVTEST");
    EXPECT_EQ(Value(kTcpip, L"Hostname"), L"<none>");
    EXPECT_FALSE(m_machine.Exists(L"C:\\Computer.ini"));
    EXPECT_TRUE(Logged("Computer name \"T-M123 x-4567\" refused"));
}

// A component of another class, under the computer name's own name.
class Impostor : public cfg::MachineConfigComponentInterface {
public:
    // Gives the base the same name that ComputerName reports, so that a comparison of names alone
    // could not tell the two apart.
    Impostor() : MachineConfigComponentInterface(L"ComputerName") {}
    bool WriteToComputerIni(const std::wstring&) override { return true; }
    bool ReadFromComputerIni(const std::wstring&) override { return true; }
    bool WriteToSystem() override { return true; }
    bool ReadFromSystem() override { return true; }
    void Copy(const MachineConfigComponentInterface&) override {}
};

TEST_F(ComputerNameTest, CopyTakesTheNameOfAnotherComputerNameOnly) {
    cfg::ComputerName l_target = Named("PC-1");
    l_target.Copy(Named("PC-9"));
    EXPECT_EQ(l_target.GetComputerName(), L"PC-9");
    EXPECT_THROW(l_target.Copy(Impostor()), std::logic_error);
    // The refused copy must throw before it changes anything, so the name from the earlier copy is
    // still there.
    EXPECT_EQ(l_target.GetComputerName(), L"PC-9");
    EXPECT_TRUE(Logged("Different Types!"));
}

} // namespace
