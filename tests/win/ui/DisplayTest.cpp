/*
 * Checks the display settings of an emulated machine whose panel is described in the [Display]
 * section of machine.ini. Modes are listed by index, and two further ones are kept apart: the
 * current mode and the one in the registry. A change goes through ChangeDisplaySettings and is
 * read back through Enum as text; a boot returns the current mode to that of the registry. Faulty
 * entries and a damaged state file must still leave a usable mode.
 */
#include "win/ui/Display.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/machine/Boot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace win;

namespace {

// Gives four modes, numbered 0 to 3, because 800x600x16 counts once for each of its two
// frequencies. Mode names the third of them, so a start in the first listed mode would be noticed.
const char kPanel[] = "[Display]\n"
                      "Modes=640x480x8@60; 800x600x16@60,75; 1280x1024x16@60\n"
                      "Mode=800x600x16@75\n";

// dmSize has to be filled in before the record is used: with 0 the call is refused as an invalid
// parameter.
DEVMODEW Record() {
    DEVMODEW l_dm{};
    l_dm.dmSize = sizeof(DEVMODEW);
    return l_dm;
}

// Turns a mode into text such as 800x600x16@75, so that one comparison covers four values. After a
// failure it returns "none" at once, which leaves the last error for the caller to check.
std::wstring Enum(DWORD p_iMode) {
    DEVMODEW l_dm = Record();
    if (!EnumDisplaySettings(nullptr, p_iMode, &l_dm)) return L"none";
    EXPECT_EQ(l_dm.dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY),
              DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY);
    return display::Format(
        {l_dm.dmPelsWidth, l_dm.dmPelsHeight, l_dm.dmBitsPerPel, l_dm.dmDisplayFrequency});
}

// p_nFields decides which of the values count, so a caller may pass any number for the others.
DEVMODEW Asking(DWORD p_nFields, DWORD p_nWidth, DWORD p_nHeight, DWORD p_nBits, DWORD p_nHz) {
    DEVMODEW l_dm = Record();
    l_dm.dmFields = p_nFields;
    l_dm.dmPelsWidth = p_nWidth;
    l_dm.dmPelsHeight = p_nHeight;
    l_dm.dmBitsPerPel = p_nBits;
    l_dm.dmDisplayFrequency = p_nHz;
    return l_dm;
}

constexpr DWORD kAll = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;

TEST(Display, ThePanelListsItsModesOnePerFrequencyAndStartsInItsFirstMode) {
    qvtest::TestMachine l_machine(kPanel);
    EXPECT_EQ(Enum(0), L"640x480x8@60");
    EXPECT_EQ(Enum(2), L"800x600x16@75");
    EXPECT_EQ(Enum(3), L"1280x1024x16@60");
    // Index 4 is one past the last mode, and ERROR_NO_MORE_FILES marks the end of the list.
    EXPECT_EQ(Enum(4), L"none");
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), L"800x600x16@75");
    EXPECT_EQ(Enum(ENUM_REGISTRY_SETTINGS), L"800x600x16@75");
    EXPECT_TRUE(display::Problems().empty());

    // Without a Mode the first listed; without a section the default panel.
    l_machine.Reconfigure("[Display]\nModes=1280x1024x16@60; 640x480x8@60\n");
    EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), L"1280x1024x16@60");
    l_machine.Reconfigure("");
    EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), display::kDefaultMode);
    EXPECT_EQ(display::AcceptedModes().size(), 7u);
}

TEST(Display, ARecordTooSmallOrAnotherDeviceIsRefused) {
    qvtest::TestMachine l_machine(kPanel);
    DEVMODEW l_dm{};
    EXPECT_FALSE(EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &l_dm));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    l_dm = Record();
    EXPECT_FALSE(EnumDisplaySettings(L"\\\\.\\DISPLAY2", ENUM_CURRENT_SETTINGS, &l_dm));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The device name is matched without case. This call also fills the record with a valid mode,
    // so the refusals below come from the flags and the size.
    EXPECT_TRUE(EnumDisplaySettings(L"\\\\.\\display1", ENUM_CURRENT_SETTINGS, &l_dm));
    // CDS_GLOBAL is refused by itself; the table of changes uses it together with
    // CDS_UPDATEREGISTRY.
    EXPECT_EQ(ChangeDisplaySettings(&l_dm, CDS_GLOBAL), DISP_CHANGE_BADFLAGS);
    l_dm.dmSize = 10;
    EXPECT_EQ(ChangeDisplaySettings(&l_dm, 0), DISP_CHANGE_BADPARAM);
}

// A request with its result and the three modes to be seen after it: the current one, the one in
// the registry and the current one after a boot.
struct ChangeCase {
    const char* what;
    DEVMODEW dm;
    DWORD dwFlags;
    LONG nResult;
    const wchar_t* current;
    const wchar_t* registry;
    const wchar_t* afterBoot;
};

TEST(Display, AChangeIsTestedKeptUntilABootOrKeptInTheRegistry) {
    // The panel starts at 800x600x16@75. Asking for 60 Hz alone keeps the size and depth, and the
    // three 1s are ignored. Asking for 1280x1024 alone keeps 16 bits, but that size has no 75 Hz
    // and so gets 60. Naming 75 Hz for it outright is refused instead.
    const ChangeCase kCases[] = {
        {"a test only checks", Asking(kAll, 1280, 1024, 16, 60), CDS_TEST, DISP_CHANGE_SUCCESSFUL,
         L"800x600x16@75", L"800x600x16@75", L"800x600x16@75"},
        {"a mode not listed", Asking(kAll, 1024, 768, 16, 60), CDS_TEST, DISP_CHANGE_BADMODE,
         L"800x600x16@75", L"800x600x16@75", L"800x600x16@75"},
        {"a frequency not listed", Asking(kAll, 1280, 1024, 16, 75), 0, DISP_CHANGE_BADMODE,
         L"800x600x16@75", L"800x600x16@75", L"800x600x16@75"},
        {"until the next boot", Asking(kAll, 640, 480, 8, 60), 0, DISP_CHANGE_SUCCESSFUL,
         L"640x480x8@60", L"800x600x16@75", L"800x600x16@75"},
        {"kept", Asking(kAll, 1280, 1024, 16, 60), CDS_UPDATEREGISTRY | CDS_GLOBAL,
         DISP_CHANGE_SUCCESSFUL, L"1280x1024x16@60", L"1280x1024x16@60", L"1280x1024x16@60"},
        // Fields not named keep the current values; a frequency the new size lacks gives its first.
        {"only the frequency", Asking(DM_DISPLAYFREQUENCY, 1, 1, 1, 60), 0, DISP_CHANGE_SUCCESSFUL,
         L"800x600x16@60", L"800x600x16@75", L"800x600x16@75"},
        {"without a frequency", Asking(DM_PELSWIDTH | DM_PELSHEIGHT, 1280, 1024, 0, 0), 0,
         DISP_CHANGE_SUCCESSFUL, L"1280x1024x16@60", L"800x600x16@75", L"800x600x16@75"},
    };
    for (const ChangeCase& l_case : kCases) {
        // Each row gets its own machine, since a change would otherwise be the starting point of
        // the next row.
        qvtest::TestMachine l_machine(kPanel);
        DEVMODEW l_dm = l_case.dm;
        EXPECT_EQ(ChangeDisplaySettings(&l_dm, l_case.dwFlags), l_case.nResult) << l_case.what;
        EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), l_case.current) << l_case.what;
        EXPECT_EQ(Enum(ENUM_REGISTRY_SETTINGS), l_case.registry) << l_case.what;
        // Another process of the machine sees the same state.
        l_machine.Reconfigure(kPanel);
        EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), l_case.current) << l_case.what;
        // Boot drops a change that wasn't written to the registry: 640x480x8@60 goes back to
        // 800x600x16@75, while the row with CDS_UPDATEREGISTRY keeps its mode.
        EXPECT_EQ(machine::Boot(), 0u);
        EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), l_case.afterBoot) << l_case.what;
    }
}

TEST(Display, ANullRecordReturnsToTheRegistryMode) {
    qvtest::TestMachine l_machine(kPanel);
    DEVMODEW l_dm = Asking(kAll, 640, 480, 8, 60);
    ASSERT_EQ(ChangeDisplaySettings(&l_dm, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), L"800x600x16@75");
}

TEST(Display, EntriesThatDoNotReadAreLeftOutAndNamedWithTheirLine) {
    const std::string l_strDefault = qvtest::TestMachine::DefaultIni() + "\n";
    const size_t l_nModesLine = std::count(l_strDefault.begin(), l_strDefault.end(), '\n') + 2;
    // Three entries can't be used: one lacks its depth, one ends in the letter O instead of a
    // zero, and Mode names a mode that isn't listed. That leaves 640x480x8@60, which becomes the
    // current mode.
    qvtest::TestMachine l_machine("[Display]\n"
                                  "Modes=640x480x8@60; 800x600@60; 1280x1024x16@6O\n"
                                  "Mode=1024x768x16@60\n");
    EXPECT_EQ(display::AcceptedModes().size(), 1u);
    EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), L"640x480x8@60");
    const std::vector<std::string> l_problems = display::Problems();
    ASSERT_EQ(l_problems.size(), 3u);
    EXPECT_EQ(l_problems[0],
              "machine.ini line " + std::to_string(l_nModesLine) +
                  ": [Display] Modes: \"800x600@60\" is no WxHxBPP@HZ mode, left out");
    EXPECT_NE(l_problems[1].find("\"1280x1024x16@6O\""), std::string::npos);
    // Position 0 means the message begins with this text. Mode stands on the line after Modes,
    // hence the + 1.
    EXPECT_EQ(l_problems[2].find("machine.ini line " + std::to_string(l_nModesLine + 1)), 0u)
        << l_problems[2];

    // With no readable entry left the seven modes of the default panel are used, and the problems
    // are still reported.
    l_machine.Reconfigure("[Display]\nModes=garbage\n");
    EXPECT_EQ(display::AcceptedModes().size(), 7u) << "the default panel";
    EXPECT_EQ(display::Problems().size(), 2u);
}

TEST(Display, ADamagedStateFileGivesTheFirstMode) {
    qvtest::TestMachine l_machine(kPanel);
    // The two lines are judged separately. The unreadable Current falls back to the Mode of the
    // ini, 800x600x16@75, and not to the Registry line, which is still read as it stands.
    std::ofstream(l_machine.Root() + "/display.state") << "Current=big\nRegistry=640x480x8@60\n";
    EXPECT_EQ(Enum(ENUM_CURRENT_SETTINGS), L"800x600x16@75");
    EXPECT_EQ(Enum(ENUM_REGISTRY_SETTINGS), L"640x480x8@60");
}

} // namespace
