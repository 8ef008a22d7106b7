// The PC's firmware store: which folder serves a type and number, and the version its name
// gives.

#include "components/firmware/ElauFirmwareStore.h"
#include "components/firmware/QVElauFirmware.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct StoreCase {
    const char* pszWhat;
    std::vector<std::wstring> folders; // below D:\Backup\Elau\MC4
    std::vector<std::wstring> files;   // the same, as files
    unsigned nNumber;
    std::wstring strFolder; // the name chosen, "" for none
    std::wstring strVersion;
};

TEST(FirmwareStore, FolderOfANumberAndItsVersion) {
    const StoreCase kCases[] = {
        {"one folder", {L"V00_12_01_05"}, {}, 12, L"V00_12_01_05", L"00.12.01.05"},
        {"the number alone", {L"V00_12"}, {}, 12, L"V00_12", L"00.12"},
        {"lower case", {L"v00_12_01_05"}, {}, 12, L"v00_12_01_05", L"00.12.01.05"},
        // firmware 1 is not the start of firmware 12, either way round
        {"1 beside 12", {L"V00_12_01_05", L"V00_1_02_00"}, {}, 1, L"V00_1_02_00", L"00.1.02.00"},
        {"12 beside 1", {L"V00_1_02_00", L"V00_12_01_05"}, {}, 12, L"V00_12_01_05", L"00.12.01.05"},
        {"only 12 for 1", {L"V00_12_01_05"}, {}, 1, L"", L""},
        // of two versions of one number the higher, compared as numbers
        {"two versions",
         {L"V00_12_02_00", L"V00_12_01_05"},
         {},
         12,
         L"V00_12_02_00",
         L"00.12.02.00"},
        {"10 above 9", {L"V00_12_9_00", L"V00_12_10_00"}, {}, 12, L"V00_12_10_00", L"00.12.10.00"},
        // files named like folders are no firmware
        {"a file beside",
         {L"V00_12_01_05"},
         {L"V00_12_03_00"},
         12,
         L"V00_12_01_05",
         L"00.12.01.05"},
        {"only a file", {}, {L"V00_12_01_05"}, 12, L"", L""},
        {"a name that is no version", {L"V00_12_01_05.old", L"V00_12_beta"}, {}, 12, L"", L""},
        {"no store", {}, {}, 12, L"", L""},
    };
    for (const auto& l_case : kCases) {
        qvtest::TestMachine l_machine;
        for (const auto& l_strName : l_case.folders)
            l_machine.MakeDir(L"D:\\Backup\\Elau\\MC4\\" + l_strName);
        for (const auto& l_strName : l_case.files)
            l_machine.WriteFile(L"D:\\Backup\\Elau\\MC4\\" + l_strName, "not a folder");
        QVElauFirmware l_firmware;
        const std::wstring l_strExpected =
            l_case.strFolder.empty() ? L"" : L"d:\\Backup\\Elau\\MC4\\" + l_case.strFolder;
        EXPECT_EQ(l_firmware.FindLocalFirmwareFolder(L"MC4", l_case.nNumber), l_strExpected)
            << l_case.pszWhat;
        EXPECT_EQ(l_firmware.GetAvailableVersion(L"MC4", l_case.nNumber), l_case.strVersion)
            << l_case.pszWhat;
    }
}

TEST(FirmwareStore, BelowLocalBackupDirAndNeverOutsideTheStore) {
    qvtest::TestMachine l_machine("[Environment]\nLOCALBACKUPDIR=C:\\Store\\\n");
    l_machine.MakeDir(L"C:\\Store\\Elau\\C400\\V00_12_01_05");
    l_machine.MakeDir(L"C:\\Store\\V00_12_01_05");
    QVElauFirmware l_firmware;
    EXPECT_EQ(l_firmware.FindLocalFirmwareFolder(L"c400", 12),
              L"C:\\Store\\Elau\\c400\\V00_12_01_05");
    // A type name of the controller's file never leads elsewhere.
    EXPECT_EQ(l_firmware.FindLocalFirmwareFolder(L"..", 12), L"");
    EXPECT_EQ(l_firmware.FindLocalFirmwareFolder(L"C400\\..\\..", 12), L"");
    EXPECT_EQ(l_firmware.FindLocalFirmwareFolder(L"", 12), L"");
}

TEST(FirmwareStore, VersionTextOfAFolderName) {
    EXPECT_EQ(elau::FolderVersionText(L"d:\\Backup\\Elau\\MC4\\V00_12_01_05", L"MC4"),
              L"00.12.01.05");
    // The type name in the folder's name is dropped.
    EXPECT_EQ(elau::FolderVersionText(L"d:\\Backup\\Elau\\MC4\\V00_12_01_05_mc4", L"MC4"),
              L"00.12.01.05.");
    EXPECT_EQ(elau::FolderVersionText(L"V00_12_01_05", L""), L"00.12.01.05");
}

} // namespace
