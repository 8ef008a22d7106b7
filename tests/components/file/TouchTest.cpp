/*
 * Checks how QVComponentTouch picks a touch type out of a software text file, reads its screen
 * counts, and keeps its component type. Each test first writes the [Touch] section with
 * WriteComponents, since the item numbers and names the assertions expect come from there. The
 * first test calls a static lookup with the path of a computer file and compares the item number
 * it returns. The others build a component, select an item by number and read what belongs to that
 * item.
 */
#include "components/QVComponentTouch.h"
#include "foundation/registry/RegistryValues.h"
#include "tests/components/ComponentsFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

// Item1 is a prefix of Item3 and Item2 is empty, so a plain substring search would find more than
// one item in a single text.
const char kTouchSection[] = "[Touch]\nCntItems=4\n"
                             "Item1=ELO\n"
                             "Item2=\n"
                             "Item3=ELO IntelliTouch\n"
                             "Item4=MicroTouch\n";

} // namespace

class TouchTest : public qvtest::ComponentsTest {};

TEST_F(TouchTest, TheTouchTypeIsTheLongestItemNameTheSoftwareFileHolds) {
    WriteComponents(kTouchSection);
    struct Case {
        const wchar_t* pszComputerFile;
        const wchar_t* pszSoftwareFile; // written unless null
        std::string strText;
        int nType;
    };
    // In the first case "microtouch" gives 4 although Item4 is written "MicroTouch", so letter
    // case doesn't count.
    const Case kCases[] = {
        {L"C:\\Cfg\\Computer.ini", L"C:\\Cfg\\SOFTWARE.TXT", "Touch: microtouch\r\n", 4},
        {L"D:\\Backup\\Info\\computer.txt", L"D:\\Backup\\Info\\Software.txt", "elo\r\n", 1},
        // The first item is the start of the third: the longer name is the one meant.
        {L"C:\\Cfg\\Computer.ini", L"C:\\Cfg\\SOFTWARE.TXT", "ELO IntelliTouch 2.1\r\n", 3},
        {L"C:\\Cfg\\Computer.ini", L"C:\\Cfg\\SOFTWARE.TXT", "Driver ELO (2TS)\r\n", 2},
        // The empty second item is in every text, and wins nothing.
        {L"C:\\Cfg\\Computer.ini", L"C:\\Cfg\\SOFTWARE.TXT", "Resistive panel\r\n", 0},
        // Neither name of a computer file: the one of the root.
        {L"C:\\Cfg\\Machine.ini", L"C:\\SOFTWARE.TXT", "MICROTOUCH\r\n", 4},
        {L"C:\\Cfg\\Computer.ini", nullptr, "", 0},
    };
    for (const Case& l_c : kCases) {
        if (l_c.pszSoftwareFile) m_machine.WriteFile(l_c.pszSoftwareFile, l_c.strText);
        EXPECT_EQ(QVComponentTouch::GetTouchTypeFromSoftwareTxt(l_c.pszComputerFile), l_c.nType)
            << l_c.pszComputerFile << " " << l_c.strText;
        // The file goes after each case, so that the last one, which writes none, really runs
        // without a software file in C:\Cfg.
        if (l_c.pszSoftwareFile) std::filesystem::remove(m_machine.HostPath(l_c.pszSoftwareFile));
    }
}

TEST_F(TouchTest, ScreenCountsOfTheFileAndOfTheInstalledDriver) {
    // The counts are texts: 2.9 is cut to 2, the blank before 3 is skipped, "many" gives 0 and
    // 1e300 is capped at INT_MAX. Item3 has no count at all and gives 0.
    WriteComponents("[Touch]\nCntItems=5\n"
                    "Item1=A\nNumberOfScreens1=2.9\nNumberOfScreensHKEY1=HKEY_LOCAL_MACHINE\n"
                    "NumberOfScreensKey1=SOFTWARE\\Touch\nNumberOfScreensValue1=Screens\n"
                    "Item2=B\nNumberOfScreens2= 3\nNumberOfScreensHKEY2=HKEY_LOCAL_MACHINE\n"
                    "NumberOfScreensKey2=SOFTWARE\\Touch\nNumberOfScreensValue2=Missing\n"
                    "Item3=C\n"
                    "Item4=D\nNumberOfScreens4=many\n"
                    "Item5=E\nNumberOfScreens5=1e300\n");
    // Screens is written but Missing isn't, so item 2 has a registry count of 0 although its key
    // exists.
    ASSERT_TRUE(RegWriteDword(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Touch", L"Screens", 2));
    struct Case {
        unsigned nItem;
        int nScreens;
        int nRegistry;
    };
    const Case kCases[] = {{1, 2, 2}, {2, 3, 0}, {3, 0, 0}, {4, 0, 0}, {5, INT_MAX, 0}};
    for (const Case& l_c : kCases) {
        QVComponentTouch l_touch;
        l_touch.SetItemNo(l_c.nItem);
        EXPECT_EQ(l_touch.GetScreenCount(), l_c.nScreens) << l_c.nItem;
        EXPECT_EQ(l_touch.GetRegistryScreenCount(), l_c.nRegistry) << l_c.nItem;
    }
    EXPECT_EQ(QVComponentTouch::GetTouchItemCount(), 5);
}

TEST_F(TouchTest, ATouchComponentStaysOfTypeOne) {
    WriteComponents(kTouchSection);
    QVComponentTouch l_touch;
    EXPECT_EQ(l_touch.GetType(), 1u);
    // The setters are called through the base class: the type stays 1 whatever is set, while the
    // item number does take effect.
    QVComponent& l_base = l_touch;
    l_base.SetType(3);
    l_base.SetItemNo(4);
    EXPECT_EQ(l_touch.GetType(), 1u);
    EXPECT_EQ(l_touch.GetItemName(), L"MicroTouch");
}
