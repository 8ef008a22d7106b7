/*
 * Checks how the two readers of Components.ini, QVComponent and QVComponentBasic, find and limit
 * items. QVComponent takes a type number and an item number, while QVComponentBasic first reads a
 * section with ReadItems and then needs a selection by name or index before GetValue returns
 * anything. Keys belong to an item by number: Item3 goes with ADDR3. The tests write the file
 * through the fixture, ask the readers and in places look into the log for what was cut or not
 * found.
 */
#include "components/QVComponent.h"
#include "components/QVComponentBasic.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/settings/Translate.h"
#include "tests/components/ComponentsFixture.h"

#include <gtest/gtest.h>

#include <string>

using Components::QVComponentBasic;

namespace {

// Every known section, each with one item named after it.
const char kAllSections[] = "[Touch]\nCntItems=1\nItem1=T\nDriver1=EloTouch\n"
                            "[Servicepack]\nCntItems=1\nItem1=S\n"
                            "[Control]\nCntItems=1\nItem1=C\n"
                            "[FTP]\nCntItems=1\nItem1=F\n"
                            "[Remote]\nCntItems=1\nItem1=R\n"
                            "[Hmi]\nCntItems=1\nItem1=H\n"
                            "[Dcs]\nCntItems=1\nItem1=D\n"
                            "[ExtCharset]\nCntItems=1\nItem1=E\n"
                            "[]\nCntItems=1\nItem1=NONE\n";

// Type 3 and item 1, for example, stand for Item1 of [Control].
QVComponent Item(unsigned p_nType, unsigned p_nItem) {
    QVComponent l_component;
    l_component.SetType(p_nType);
    l_component.SetItemNo(p_nItem);
    return l_component;
}

} // namespace

class ComponentsFileTest : public qvtest::ComponentsTest {};

TEST_F(ComponentsFileTest, EachTypeReadsItsOwnSectionAndAnUnknownTypeNone) {
    WriteComponents(kAllSections);
    // pszItem is also the expected verdict: an empty one means no item and a count of 0.
    struct Case {
        unsigned nType;
        const wchar_t* pszSection;
        const wchar_t* pszItem;
    };
    const Case kCases[] = {
        {1, L"Touch", L"T"},
        {2, L"Servicepack", L"S"},
        {3, L"Control", L"C"},
        {4, L"FTP", L"F"},
        {5, L"Remote", L"R"},
        {6, L"Hmi", L"H"},
        {9, L"Dcs", L"D"},
        {11, L"ExtCharset", L"E"},
        // No section: not even a "[]" of the file is read.
        {0, L"", L""},
        {7, L"", L""},
        {8, L"", L""},
        {10, L"", L""},
        {12, L"", L""},
    };
    for (const Case& l_c : kCases) {
        QVComponent l_item = Item(l_c.nType, 1);
        EXPECT_EQ(QVComponent::SectionOfType(l_c.nType), l_c.pszSection) << l_c.nType;
        EXPECT_EQ(l_item.GetSection(), l_c.pszSection) << l_c.nType;
        EXPECT_EQ(l_item.GetItemName(), l_c.pszItem) << l_c.nType;
        EXPECT_EQ(l_item.HasItem(), *l_c.pszItem != 0) << l_c.nType;
        EXPECT_EQ(QVComponent::GetItemNameOfType(l_c.nType, 1), l_c.pszItem) << l_c.nType;
        EXPECT_EQ(QVComponent::GetItemCount(l_c.pszSection), *l_c.pszItem ? 1 : 0) << l_c.nType;
    }
    EXPECT_EQ(Item(1, 1).GetDriver(), L"EloTouch");
    // Item numbers start at 1.
    EXPECT_FALSE(Item(3, 0).HasItem());
    EXPECT_EQ(QVComponent::GetItemNameOfType(3, 0), L"");
}

TEST_F(ComponentsFileTest, AComponentIsCopiedWhole) {
    WriteComponents(kAllSections);
    QVComponent l_original = Item(2, 1);
    l_original.SetVersion(L"3.1.0.0");
    QVComponent l_copy(l_original);
    QVComponent l_assigned;
    l_assigned = l_original;
    // Both ways of copying are checked: the constructor and assignment to an existing object.
    for (const QVComponent* l_p : {&l_copy, &l_assigned}) {
        EXPECT_EQ(l_p->GetType(), 2u);
        EXPECT_EQ(l_p->GetItemNo(), 1u);
        EXPECT_EQ(l_p->GetVersion(), L"3.1.0.0");
        EXPECT_EQ(l_p->GetItemName(), L"S");
    }
}

TEST_F(ComponentsFileTest, BothReadersTakeComponentsIniBesideTheProgramUnderAnyNameUntranslated) {
    for (const char* l_pszProgram : {"Quovane.exe", "QVSetup.exe"}) {
        // The folder of ProgramPath decides where Components.ini is looked for; the program's file
        // name must not matter.
        m_machine.Reconfigure(std::string("[ScriptHosts]\nvbs=/bin/sh\n[Machine]\nProgramPath=C:"
                                          "\\Quovane\\") +
                              l_pszProgram + "\n");
        WriteComponents("[Control]\nCntItems=1\nItem1=Real\n");
        // A translation of the path, should one be looked up, would name another file.
        InitSettingsPaths();
        // The translation key is made from the upper-case path. It leads to a decoy with another
        // item name and CntItems=2, so a reader that translated its path would fail on both the
        // name and the count.
        const std::wstring l_strKey = MakeTranslationKey(L"C:\\QUOVANE\\COMPONENTS.INI");
        m_machine.WriteFile(L"C:\\Quovane\\English.ini",
                            "[Values]\n" + std::string(l_strKey.begin(), l_strKey.end()) +
                                "=C:\\Decoy.ini\n");
        m_machine.WriteFile(L"C:\\Decoy.ini", "[Control]\nCntItems=2\nItem1=Decoy\n");
        // Proves that the trap works: under this program name the decoy translation really is in
        // effect.
        if (std::string(l_pszProgram) == "Quovane.exe") {
            ASSERT_EQ(Translate(L"C:\\QUOVANE\\COMPONENTS.INI"), L"C:\\Decoy.ini");
        }

        EXPECT_EQ(Item(3, 1).GetItemName(), L"Real") << l_pszProgram;
        EXPECT_EQ(QVComponent::GetItemCount(L"Control"), 1) << l_pszProgram;
        EXPECT_EQ(QVComponentBasic::GetDefaultIniPath(), L"C:\\Quovane\\Components.ini");
        QVComponentBasic l_basic;
        l_basic.ReadItems(L"Control");
        l_basic.SetItemIndex(1);
        // QVComponentBasic gives names in upper case, QVComponent as written in the file.
        EXPECT_EQ(l_basic.GetItemName(), L"REAL") << l_pszProgram;
    }
}

TEST_F(ComponentsFileTest, CountsAreCutToTheHundredSlotsAndNegativeOnesAreZero) {
    struct Case {
        std::string strCount;
        int nCount;
    };
    // 4294967296 is 2 to the power of 32 and would wrap to 0 in 32 bits; like the 10000 nines it
    // has to end at the limit of 100. " 7x" skips the blank and stops at the x. Text without a
    // number counts as 0.
    const Case kCases[] = {
        {"3", 3},  {"100", 100}, {"101", 100}, {"4294967296", 100}, {std::string(10000, '9'), 100},
        {"-5", 0}, {"abc", 0},   {"", 0},      {" 7x", 7},
    };
    for (const Case& l_c : kCases) {
        // 101 items are written in each round, so it is the count or the limit, and not a missing
        // key, that hides what lies beyond.
        std::string l_strFile = "[Hmi]\nCntItems=" + l_c.strCount + "\n";
        for (int l_n = 1; l_n <= 101; ++l_n)
            l_strFile += "Item" + std::to_string(l_n) + "=I" + std::to_string(l_n) + "\n";
        WriteComponents(l_strFile);
        QVComponentBasic l_basic;
        l_basic.ReadItems(L"Hmi");
        EXPECT_EQ(l_basic.GetItemCount(), l_c.nCount) << l_c.strCount.substr(0, 20);
        EXPECT_EQ(QVComponent::GetItemCount(L"Hmi"), l_c.nCount) << l_c.strCount.substr(0, 20);
        // The last slot is the last item, and nothing beyond it.
        l_basic.SetItemIndex(l_c.nCount);
        EXPECT_EQ(l_basic.GetItemName(), l_c.nCount ? L"I" + std::to_wstring(l_c.nCount) : L"");
        // For a count of 3, index 4 must select nothing, although Item4 is in the file.
        l_basic.SetItemIndex(l_c.nCount + 1);
        EXPECT_FALSE(l_basic.HasSelection());
    }
    EXPECT_TRUE(Logged("CntItems=-5 taken as 0"));
    EXPECT_TRUE(Logged("CntItems=101 cut to 100"));
}

TEST_F(ComponentsFileTest, ASelectionReadsOnlyItsOwnItemsKeys) {
    WriteComponents("[FTP]\nCntItems=3\n"
                    "Item1=SERVO_A\nADDR1=10.10.10.1\n"
                    "Item2=\nADDR2=10.10.10.2\n"
                    "Item3=ELAU_FTP\nADDR3=10.10.10.3\nUser3=service\n");
    struct Case {
        const wchar_t* pszName; // SetItemName unless null
        int nIndex;             // else SetItemIndex
        const wchar_t* pszSelected;
        const wchar_t* pszAddr;
    };
    // Names match without regard to case but in full: elau_ftp finds ELAU_FTP, and ELAU finds
    // nothing.
    const Case kCases[] = {
        {L"elau_ftp", 0, L"ELAU_FTP", L"10.10.10.3"},
        {L"Servo_A", 0, L"SERVO_A", L"10.10.10.1"},
        {nullptr, 3, L"ELAU_FTP", L"10.10.10.3"},
        {nullptr, 1, L"SERVO_A", L"10.10.10.1"},
        // Nothing selected: never item 1's values in their place.
        {L"ELAU", 0, L"", L""},
        {L"", 0, L"", L""},
        {nullptr, 0, L"", L""},
        {nullptr, 4, L"", L""},
        {nullptr, -1, L"", L""},
        {nullptr, 2, L"", L""}, // an item without a name does not exist
    };
    for (const Case& l_c : kCases) {
        QVComponentBasic l_basic;
        l_basic.ReadItems(L"FTP");
        // Reading a section selects nothing by itself.
        EXPECT_EQ(l_basic.GetValue(L"ADDR"), L"") << "before any selection";
        // A failed selection also drops the one before it.
        l_basic.SetItemIndex(3);
        if (l_c.pszName)
            l_basic.SetItemName(l_c.pszName);
        else
            l_basic.SetItemIndex(l_c.nIndex);
        std::wstring l_strCase = l_c.pszName ? l_c.pszName : std::to_wstring(l_c.nIndex);
        EXPECT_EQ(l_basic.GetItemName(), l_c.pszSelected) << l_strCase;
        EXPECT_EQ(l_basic.GetValue(L"ADDR"), l_c.pszAddr) << l_strCase;
        EXPECT_EQ(l_basic.GetSection(), L"FTP");
    }
    // Item 2 keeps its empty slot; for the machine configuration it is no item.
    QVComponentBasic l_basic;
    l_basic.ReadItems(L"FTP");
    // The count follows CntItems, so the nameless item 2 is included.
    EXPECT_EQ(l_basic.GetItemCount(), 3);
    EXPECT_FALSE(Item(4, 2).HasItem());
    EXPECT_TRUE(Item(4, 3).HasItem());
    // Reading another section drops the selection of the first.
    l_basic.SetItemIndex(3);
    l_basic.ReadItems(L"Servicepack");
    EXPECT_EQ(l_basic.GetValue(L"ADDR"), L"");
}

TEST_F(ComponentsFileTest, ValuesAreCutAt259Characters) {
    const std::string l_strLong(10000, 'x');
    WriteComponents("[Control]\nCntItems=1\nItem1=" + l_strLong + "\nCopy1=" + l_strLong + "\n");
    QVComponentBasic l_basic;
    l_basic.ReadItems(L"Control");
    l_basic.SetItemIndex(1);
    // 259 of the 10000 characters remain. The name comes in upper case, while GetValue keeps the
    // case of the file.
    EXPECT_EQ(l_basic.GetItemName(), std::wstring(259, L'X'));
    EXPECT_EQ(l_basic.GetValue(L"Copy"), std::wstring(259, L'x'));
    EXPECT_EQ(Item(3, 1).GetItemName(), std::wstring(259, L'x'));
}

TEST_F(ComponentsFileTest, AMissingFileOrSectionHasNoItemsAndSaysSo) {
    // The round without a file has to come first, because the file written in the second one
    // stays.
    for (bool l_bFile : {false, true}) {
        if (l_bFile) WriteComponents("[Touch]\nCntItems=1\nItem1=ELO\n");
        QVComponentBasic l_basic;
        // AddOn is found in neither round, first for want of a file and then for want of the
        // section. Selecting item 1 must then leave empty values.
        l_basic.ReadItems(L"AddOn");
        l_basic.SetItemIndex(1);
        EXPECT_EQ(l_basic.GetItemCount(), 0);
        EXPECT_EQ(l_basic.GetValue(L"Copy"), L"");
        EXPECT_FALSE(Item(3, 1).HasItem());
        EXPECT_EQ(QVComponent::GetItemCount(L"Control"), 0);
    }
    // The log covers both rounds; this line comes from the one without a file.
    EXPECT_TRUE(Logged("Components file not found: C:\\Quovane\\Components.ini"));
    EXPECT_TRUE(Logged("No item 1 in [AddOn]"));
}
