// What the versions read decide: whether the store must first come up to date from the CD,
// and whether the controller and the drives need their firmware.

#include "tests/components/firmware/FirmwareMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::FirmwareMachine;
using qvtest::ServoReply;

// Sets up a firmware store and a set of version replies, lets QVElauFirmware read both, and checks
// what it decides from them. The firmware ini comes first, then the store's versions, then those
// of the controller and drives, and only then are the three decisions asked for. One test runs
// this as a table of cases, the other takes away the controller's reply so that the reading fails.
struct DecisionCase {
    const char* pszWhat;
    std::vector<std::wstring> controllerStore, driveStore; // folders of C400 and MC4
    std::string strController;
    std::vector<std::string> drives;
    bool bCd, bController, bDrives;
    const char* pszLogged; // an error line the decision writes, or ""
};

TEST(UpgradeDecision, StoreControllerAndDrives) {
    const std::vector<std::wstring> l_store12 = {L"V00_12_01_05"};
    const DecisionCase kCases[] = {
        {"all equal",
         l_store12,
         l_store12,
         "V00.12.01.05",
         {"V00.12.01.05", "V00.12.01.05"},
         false,
         false,
         false,
         ""},
        {"an older controller",
         l_store12,
         l_store12,
         "V00.12.01.00 Build 1",
         {"V00.12.01.05"},
         false,
         true,
         false,
         ""},
        {"a controller of another firmware",
         {L"V00_12_01_05", L"V00_11_05_00"},
         l_store12,
         "V00.11.05.00",
         {"V00.12.01.05"},
         false,
         true,
         false,
         ""},
        {"a controller above the store",
         l_store12,
         l_store12,
         "V00.12.02.00",
         {"V00.12.01.05"},
         true,
         false,
         false,
         "Controller Version: 0.12.2.0 > 0.12.1.5"},
        {"no store folder of the controller's number",
         {L"V00_11_05_00"},
         l_store12,
         "V00.12.01.05",
         {"V00.12.01.05"},
         true,
         true,
         false,
         "Unable to read controller firmware!"},
        {"no store folder of the drives' number",
         l_store12,
         {L"V00_11_00_02"},
         "V00.12.01.05",
         {"V00.12.01.05"},
         true,
         false,
         true,
         ""},
        {"a drive above the store",
         l_store12,
         l_store12,
         "V00.12.01.05",
         {"V00.12.01.05", "V00.12.03.00"},
         true,
         false,
         false,
         "MC Version: 0.12.3.0 > 0.12.1.5"},
        {"a drive of a number the store lacks",
         l_store12,
         l_store12,
         "V00.12.01.05",
         {"V00.13.00.01"},
         true,
         false,
         true,
         "MC Version: 0.13.0.1 > 0.0.0.0"},
        {"one older drive",
         l_store12,
         l_store12,
         "V00.12.01.05",
         {"V00.12.01.05", "V00.12.01.01"},
         false,
         false,
         true,
         ""},
        {"no drive", l_store12, l_store12, "V00.12.01.05", {}, false, false, true, ""},
    };
    for (const auto& l_case : kCases) {
        qvtest::ServoControllerPeer::Table l_table = {
            {0xDF01, {ServoReply::Text(l_case.strController)}}};
        // Drive replies sit at consecutive numbers: two drives answer at 0x8301 and 0x8302.
        for (size_t l_i = 0; l_i < l_case.drives.size(); ++l_i)
            l_table[static_cast<std::uint16_t>(0x8301 + l_i)] = {
                ServoReply::Text(l_case.drives[l_i])};
        FirmwareMachine l_pc(l_table);
        for (const auto& l_strName : l_case.controllerStore)
            l_pc.AddStoreFolder(L"C400", l_strName);
        for (const auto& l_strName : l_case.driveStore) l_pc.AddStoreFolder(L"MC4", l_strName);

        QVElauFirmware l_firmware;
        l_pc.ParseLocalFirmwareIni(l_firmware);
        l_firmware.ReadAvailableFirmware();
        l_firmware.ReadCurrentFirmwareFromDrives();
        // A failed ASSERT ends the whole test, so the cases after it do not run. Without a
        // completed reading and the right drive count the three decisions below would mean
        // nothing.
        ASSERT_EQ(l_firmware.GetErrorCode(), 0u) << l_case.pszWhat;
        ASSERT_EQ(l_firmware.GetDriveCount(), l_case.drives.size()) << l_case.pszWhat;
        EXPECT_EQ(l_firmware.CDUpgradeNeeded(), l_case.bCd) << l_case.pszWhat;
        EXPECT_EQ(l_firmware.ControllerUpgradeIsNeeded(), l_case.bController) << l_case.pszWhat;
        EXPECT_EQ(l_firmware.MCUpgradeIsNeeded(), l_case.bDrives) << l_case.pszWhat;
        // An empty pszLogged skips the check; it does not claim that the log is free of errors.
        if (*l_case.pszLogged) {
            EXPECT_TRUE(l_pc.Logged(l_case.pszLogged)) << l_case.pszWhat;
        }
    }
}

TEST(UpgradeDecision, NothingReadIsNoDrive) {
    FirmwareMachine l_pc({{0xDF01, {ServoReply::Gone()}}});
    l_pc.AddDefaultStore();
    QVElauFirmware l_firmware;
    l_pc.ParseLocalFirmwareIni(l_firmware);
    l_firmware.ReadAvailableFirmware();
    // The store's version is read before the controller is asked, so the drive decision below does
    // not come from an empty store.
    EXPECT_EQ(l_firmware.GetAvailableDriveVersion().ToString(), L"0.12.1.5");
    l_firmware.ReadCurrentFirmwareFromDrives();
    EXPECT_EQ(l_firmware.GetErrorCode(), 4u);
    // The count was never read: no drive is compared, and the drives need their firmware.
    EXPECT_EQ(l_firmware.GetDriveCount(), 0u);
    EXPECT_TRUE(l_firmware.MCUpgradeIsNeeded());
}

} // namespace
