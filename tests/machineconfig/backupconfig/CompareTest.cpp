// The restore's comparison of the PC's configuration with the backup's, and the lines a mask
// shows the user.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/settings/Translate.h"
#include "tests/machineconfig/backupconfig/BackupConfigFixture.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::ComputerIni;
using qvtest::Machine;

// Type 123 with number 4711 is the PC's side in every row of the table below, so a row's mask
// follows from what its backup side or its DHCP setting changes.
const std::vector<Machine> kOne = {{"123", "4711"}};

// nMask is the complete mask expected, not just bits that must be among others. Zero also stands
// for equality, since the test derives the expected result of == and != from it.
struct CompareCase {
    const char* name;
    std::string pc;
    std::string backup;
    std::uint32_t nMask;
};

// The type hides the number: 124/4712 against 123/4711 differs in both but gives only 0x20, and
// 0x40 appears once the types agree. An address difference is independent and adds up, 0x40 |
// 0x200 = 0x240. DHCP on either side takes the address out of the comparison.
const CompareCase kCompareCases[] = {
    {"the same PC", ComputerIni(kOne), ComputerIni(kOne), 0},
    // The count decides alone, whatever the texts.
    {"two machines against one", ComputerIni(kOne), ComputerIni({{"456", "0815"}, {"789", "0816"}}),
     0x2},
    {"another type", ComputerIni(kOne), ComputerIni({{"124", "4712"}}), 0x20},
    {"another number", ComputerIni(kOne), ComputerIni({{"123", "4712"}}), 0x40},
    {"the PLC address differs", ComputerIni(kOne), ComputerIni(kOne, "150.150.98.13"), 0x200},
    {"the PLC address differs, the PC uses DHCP", ComputerIni(kOne, "150.150.98.12", true),
     ComputerIni(kOne, "150.150.98.13"), 0},
    {"the PLC address differs, the backup uses DHCP", ComputerIni(kOne),
     ComputerIni(kOne, "150.150.98.13", true), 0},
    {"number and address", ComputerIni(kOne), ComputerIni({{"123", "4712"}}, "150.150.98.13"),
     0x240},
};

class CompareTest : public qvtest::BackupConfigTest {};

TEST_F(CompareTest, TheMaskHoldsEveryDifference) {
    for (const auto& c : kCompareCases) {
        SCOPED_TRACE(c.name);
        auto l_pPc = Read(c.pc);
        auto l_pBackup = Read(c.backup);
        // The mask is process-wide and outlives a comparison. Starting from 0xFFFF shows that ==
        // replaces it; if it only added bits, the row for the same PC would not end at 0.
        g_nCompareMask = 0xFFFF;
        EXPECT_EQ(*l_pPc == *l_pBackup, c.nMask == 0);
        EXPECT_EQ(QVMachineConfig::GetCompareMask(), c.nMask);
        // != leaves the same mask, and the restore's order of the sides gives the same bits.
        EXPECT_EQ(*l_pBackup != *l_pPc, c.nMask != 0);
        EXPECT_EQ(QVMachineConfig::GetCompareMask(), c.nMask);
    }
}

TEST_F(CompareTest, AnInvalidSideStillGivesTheOtherDifferences) {
    auto l_pPc = Read(ComputerIni(kOne));
    // A configuration that was never read is invalid. Bit 0x1 reports that, and the comparison
    // still goes on to the count and the address, giving 0x203 in all.
    QVMachineConfig l_invalid;
    EXPECT_FALSE(*l_pPc == l_invalid);
    // No machines and no PLC adapter on the invalid side: the fallback address differs too.
    EXPECT_EQ(QVMachineConfig::GetCompareMask(), 0x1u | 0x2u | 0x200u);
}

TEST_F(CompareTest, ItselfIsEqualWithoutFurtherTest) {
    QVMachineConfig l_invalid;
    // A leftover bit proves that the shortcut for identical objects clears the mask as well. The
    // object is invalid, which gave 0x1 in the test above, so identity must be decided before
    // validity.
    g_nCompareMask = 0x40;
    EXPECT_TRUE(l_invalid == l_invalid);
    EXPECT_EQ(QVMachineConfig::GetCompareMask(), 0u);
    EXPECT_TRUE(Logged("Identical Pointers!"));
    EXPECT_FALSE(Logged("Function 1:")) << "no address was compared";
}

struct TextCase {
    std::uint32_t nMask;
    const wchar_t* text;
};

// The first line shows the mask in decimal, so 0x60 = 64 + 32 reads 96, followed by the lines for
// type and number. 0xFFF sets the twelve lowest bits at once and thereby fixes the order of the
// lines.
const TextCase kTextCases[] = {
    {0, L"Error Mask: 0\r\n"},
    {0x60, L"Error Mask: 96\r\nIncompatible Machine Types!\r\nDifferent Machine Numbers!\r\n"},
    // Bits 4 and 512 have no line.
    {0x200, L"Error Mask: 512\r\n"},
    {0x4, L"Error Mask: 4\r\n"},
    {0xFFF, L"Error Mask: 4095\r\n"
            L"Number of Runtime Systems differs!\r\n"
            L"Invalid Ams Net ID!\r\n"
            L"Invalid Data!\r\n"
            L"\r\n" // the object finders' report, empty before any check
            L"Incompatible Machine Types!\r\n"
            L"Different Machine Numbers!\r\n"
            L"Invalid type plate data!\r\n"
            L"Machine number stored on the electronic type plate differs from the local machine "
            L"number\r\n"},
};

TEST_F(CompareTest, ErrorMaskTextHasOneLinePerBitInItsOrder) {
    QVMachineConfig l_config;
    for (const auto& c : kTextCases)
        EXPECT_EQ(l_config.GetErrorMaskText(c.nMask), c.text) << c.nMask;
}

TEST_F(CompareTest, ErrorMaskTextIsTranslated) {
    // The key is derived from the English text by the same function the program offers, so the
    // test does not depend on the key's form. Only this one line gets a translation, which is why
    // the heading stays English.
    const std::string l_strKey =
        win::text::WideToUtf8(MakeTranslationKey(L"Different Machine Numbers!"));
    m_machine.WriteFile(L"C:\\Quovane\\English.ini",
                        "[Values]\r\n" + l_strKey + "=Andere Maschinennummern!\r\n");
    QVMachineConfig l_config;
    EXPECT_EQ(l_config.GetErrorMaskText(0x40), L"Error Mask: 64\r\nAndere Maschinennummern!\r\n");
}

} // namespace
