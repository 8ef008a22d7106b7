// The configuration-component interface and the authentication record.

#include "machineconfig/MachineConfigComponentInterface.h"
#include "machineconfig/QVAuthenticationSetting.h"

#include "tests/machineconfig/MachineConfigFixture.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A component that only counts what it was given.
class Counter : public cfg::MachineConfigComponentInterface {
public:
    explicit Counter(const std::wstring& p_strName) : MachineConfigComponentInterface(p_strName) {}
    // The four read and write methods just report success; the test needs only Copy.
    bool WriteToComputerIni(const std::wstring&) override { return true; }
    bool ReadFromComputerIni(const std::wstring&) override { return true; }
    bool WriteToSystem() override { return true; }
    bool ReadFromSystem() override { return true; }
    void Copy(const MachineConfigComponentInterface& p_other) override {
        // The base class compares the names and throws if they differ. It has to run first, so
        // that the cast and the new count below are reached only for a component of the same name.
        MachineConfigComponentInterface::Copy(p_other);
        // The count is taken from the source and raised by one, so copying from a fresh component
        // gives 1.
        m_nCopies = static_cast<const Counter&>(p_other).m_nCopies + 1;
    }
    int m_nCopies = 0;
};

class Components : public qvtest::MachineConfigTest {};

TEST_F(Components, CopyBetweenComponentsOfOtherNamesThrowsAndChangesNothing) {
    Counter l_a(L"ExternalComponents"), l_b(L"ExternalComponents"), l_other(L"Other");
    EXPECT_EQ(l_a.GetName(), L"ExternalComponents");
    l_a.Copy(l_b);
    EXPECT_EQ(l_a.m_nCopies, 1);
    try {
        l_a.Copy(l_other);
        // Reached only if Copy returns normally, which makes a missing exception a failure.
        FAIL() << "no exception";
    } catch (const std::logic_error& l_e) {
        EXPECT_STREQ(l_e.what(), "Different Types!");
    }
    EXPECT_EQ(l_a.m_nCopies, 1);
    EXPECT_TRUE(Logged("cfg::MachineConfigComponentInterface::Copy"));
    EXPECT_TRUE(Logged("Different Types!"));
}

TEST_F(Components, AuthenticationKeepsTheTextAndWritesTheFlagOverIt) {
    struct Case {
        const char* ini; // the [Authentication] section's lines
        bool bFlag;
        const wchar_t* text;
        const char* written;
    };
    // The flag follows the number at the start of the text: 2 and 1abc switch it on, while x, -1
    // and a missing entry leave it off. The text is kept as read, but writing puts only 1 or 0 in
    // its place, so 2 comes back as 1.
    const Case l_cases[] = {
        {"Type=2\r\n", true, L"2", "1"},
        {"Type=x\r\n", false, L"x", "0"},
        {"Type=-1\r\n", false, L"-1", "0"},
        {"Type=1abc\r\n", true, L"1abc", "1"},
        {"", false, L"", "0"},
    };
    for (const auto& c : l_cases) {
        m_machine.WriteFile(L"C:\\Computer.ini", std::string("[Authentication]\r\n") + c.ini);
        // A new object for each case keeps the flag and text of the case before from slipping
        // through, above all where the entry is missing.
        QVAuthenticationSetting l_setting;
        l_setting.Read(L"C:\\Computer.ini");
        EXPECT_EQ(l_setting.IsEnabled(), c.bFlag) << c.ini;
        EXPECT_EQ(l_setting.GetText(), c.text) << c.ini;
        EXPECT_TRUE(l_setting.Write(L"D:\\Restored.ini"));
        EXPECT_EQ(m_machine.ReadFile(L"D:\\Restored.ini"),
                  std::string("[Authentication]\r\nType=") + c.written + "\r\n")
            << c.ini;
    }
    QVAuthenticationSetting l_setting;
    // The target folder doesn't exist, so Write must return false and log the path with the
    // system's error code.
    EXPECT_FALSE(l_setting.Write(L"D:\\Missing\\Computer.ini"));
    EXPECT_TRUE(Logged("Cannot write [Authentication] Type to D:\\Missing\\Computer.ini: error 3"));
}

} // namespace
