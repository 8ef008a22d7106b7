// The system check before a save: what the configuration lacks, the object finders' report,
// and the electronic type plate against the libmodbus peer.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/registry/RegistryValues.h"
#include "machineconfig/CheckRules.h"
#include "machineconfig/QVTwinCatRegistry.h"
#include "tests/machineconfig/backupconfig/BackupConfigFixture.h"
#include "tests/machineconfig/config/LocalFixture.h"
#include "tests/network/typeplate/PlateMachine.h"
#include "tests/support/TypePlatePeer.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qvtest::ComputerIni;
using qvtest::TypePlatePeer;

// Checks the bit mask that QVMachineConfig::Check returns, where 0 means that nothing was found.
// Configurations come from Computer.ini texts or a scan of the local system; registry, program ini
// and type plate peer supply what they are checked against. Two pure rules, for the AMS Net ID and
// the commission number, are tested apart with tables. The fixture swaps the process's clock,
// which must be put back after a test.
class CheckTest : public qvtest::BackupConfigTest {
protected:
    void SetUp() override {
        BackupConfigTest::SetUp();
        m_pOldClock = win::SetClock(m_pClock);
    }
    void TearDown() override {
        win::SetClock(m_pOldClock);
        BackupConfigTest::TearDown();
    }

    // Polls sleep on the machine clock, and a little in real time for the plate's worker.
    std::shared_ptr<qvtest::PacedClock> m_pClock = std::make_shared<qvtest::PacedClock>();
    // Keeps the clock that SetClock returned, for TearDown.
    std::shared_ptr<win::Clock> m_pOldClock;
};

TEST_F(CheckTest, ACompleteConfigurationPasses) {
    auto l_pConfig = Read(ComputerIni({{"123", "4711"}}));
    EXPECT_EQ(l_pConfig->Check(), 0u);
}

TEST_F(CheckTest, AnEmptyConfigurationLacksDataMachineAndAdapter) {
    QVMachineConfig l_config;
    // Three separate bits are set at once, so one lack does not end the check. The text prints the
    // mask in decimal.
    EXPECT_EQ(l_config.Check(), 0x1u | 0x2u | 0x4u);
    EXPECT_EQ(l_config.GetErrorMaskText(0x7),
              L"Error Mask: 7\r\nNumber of Runtime Systems differs!\r\nInvalid Data!\r\n");
}

TEST_F(CheckTest, TheAmsNetIdOfAFileFitsItsAddressWithTwinCat) {
    ASSERT_TRUE(
        RegWriteDword(L"HKEY_LOCAL_MACHINE", QVTwinCatRegistry::kSystemKey, L"Build", 4024));
    auto l_pConfig = Read(ComputerIni({{"123", "4711"}}));
    // Without this the 0 below could merely mean that TwinCAT was not detected.
    ASSERT_TRUE(l_pConfig->GetTwinCat().IsInstalled());
    EXPECT_EQ(l_pConfig->Check(), 0u);
}

TEST_F(CheckTest, TheObjectFindersReportShowsUnderBit16) {
    m_machine.WriteFile(L"C:\\Computer.ini", ComputerIni({{"123", "4711"}}));
    ProgramIni("[Files Needed]\r\nCnt=1\r\nFile1=D:\\Recipes\\line.dat\r\n");
    QVMachineConfig l_config;
    ASSERT_TRUE(l_config.ReadFromComputerFile(L"C:\\Computer.ini"));
    const std::uint32_t l_nMask = l_config.Check();
    // Bit value 0x10 appears as 16 in the text.
    EXPECT_EQ(l_nMask, 0x10u);
    const std::wstring l_strText = l_config.GetErrorMaskText(l_nMask);
    EXPECT_NE(l_strText.find(L"Error Mask: 16\r\nMissing the following files:\r\n"),
              std::wstring::npos)
        << win::text::WideToUtf8(l_strText);
    EXPECT_NE(l_strText.find(L"D:\\Recipes\\line.dat"), std::wstring::npos)
        << win::text::WideToUtf8(l_strText);

    m_machine.WriteFile(L"D:\\Recipes\\line.dat", "x");
    // The same object is checked again without a new read: the finders look at the disk anew on
    // each Check.
    EXPECT_EQ(l_config.Check(), 0u);
}

struct LocalAmsCase {
    const char* name;
    bool bTwinCat;
    std::vector<win::BYTE> amsNetId;
    const char* preInstalled;
    std::uint32_t nMask;
};

// The ID's first four bytes are compared with 150.150.98.12. 150.150.98.120.1.1 begins with the
// same characters but has 120 as its fourth part, which gives 0x8 unless the PC is pre-installed
// or has no TwinCAT.
const LocalAmsCase kLocalAmsCases[] = {
    {"the PLC address", true, {150, 150, 98, 12, 1, 1}, "0", 0},
    // Its text contains the address, yet another PC's.
    {"another address that contains it", true, {150, 150, 98, 120, 1, 1}, "0", 0x8},
    {"another address, pre-installed", true, {150, 150, 98, 120, 1, 1}, "1", 0},
    {"another address without TwinCAT", false, {150, 150, 98, 120, 1, 1}, "0", 0},
};

class LocalCheckTest : public qvtest::LocalSystemTest {};

TEST_F(LocalCheckTest, TheRuntimesAmsNetIdMustBeginWithThePlcAddress) {
    for (const auto& c : kLocalAmsCases) {
        SCOPED_TRACE(c.name);
        QVRegistryPool::Instance().ClearAll();
        // The registry outlives a case, so an earlier TwinCAT installation would otherwise still
        // be found by the last one.
        win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Beckhoff");
        if (c.bTwinCat) InstallTwinCat(4024, false);
        // Written even without TwinCAT, so the last case has a wrong ID that must be ignored.
        SetValue(QVTwinCatRegistry::kSystemKey, L"AmsNetId", win::REG_BINARY, c.amsNetId);
        // The added lines still belong to [CD1_Setup], because ComputerIni ends within that
        // section.
        m_machine.WriteFile(kComputerIni, ComputerIni({{"123", "4711"}}) +
                                              "TWinCATAdapter=Adapter A\r\nPreInstalled=" +
                                              c.preInstalled + "\r\n");
        QVMachineConfig l_config;
        l_config.ScanLocalSystem();
        ASSERT_EQ(l_config.GetIpAddress(1), L"150.150.98.12");
        EXPECT_EQ(l_config.Check(), c.nMask);
    }
}

struct AmsCase {
    const wchar_t* amsNetId;
    const wchar_t* address;
    bool bFits;
};

// Parts are compared as numbers, so 012 fits 12. Three parts are not enough even when both texts
// are equal, and an empty side fits nothing.
const AmsCase kAmsCases[] = {
    {L"10.0.0.1.1.1", L"10.0.0.1", true},
    {L"150.150.98.12.1.1", L"150.150.98.12", true},
    {L"150.150.98.012.1.1", L"150.150.98.12", true},
    // Containing the address is not beginning with it.
    {L"10.0.0.10.1.1", L"10.0.0.1", false},
    {L"1.10.0.0.1.1", L"10.0.0.1", false},
    {L"10.0.0.2.1.1", L"10.0.0.1", false},
    {L"", L"10.0.0.1", false},
    {L"10.0.0", L"10.0.0", false},
    {L"10.0.0.1.1.1", L"", false},
};

TEST(AmsNetIdFitsAddress, TheFirstFourPartsAreTheAddress) {
    for (const auto& c : kAmsCases)
        EXPECT_EQ(cfg::AmsNetIdFitsAddress(c.amsNetId, c.address), c.bFits)
            << win::text::WideToUtf8(c.amsNetId) << " / " << win::text::WideToUtf8(c.address);
}

struct KomissionCase {
    const wchar_t* plate;
    const wchar_t* number;
    bool bSame;
};

// 04711 and 4711 are the same number. An empty number is not zero, and 4711a does not pass for its
// leading digits.
const KomissionCase kKomissionCases[] = {
    {L"04711", L"4711", true},   {L"04711", L"04711", true}, {L"12345", L"12345", true},
    {L"04711", L"4712", false},  {L"00258", L"47__", false}, {L"00000", L"", false},
    {L"04711", L"4711a", false},
};

TEST(SameKomission, DigitsAsNumbersAnythingElseAsText) {
    for (const auto& c : kKomissionCases)
        EXPECT_EQ(cfg::SameKomission(c.plate, c.number), c.bSame)
            << win::text::WideToUtf8(c.plate) << " / " << win::text::WideToUtf8(c.number);
}

// Registers 5 and 6 hold 172.16.0.17, register 7 the commission.
std::map<int, int> Plate(int p_nKomission) {
    // The low byte comes first: 0x10AC gives 0xAC = 172 and 0x10 = 16, then 0x1100 gives 0 and 17.
    return {{5, 0x10AC}, {6, 0x1100}, {7, p_nKomission}};
}

struct PlateCase {
    const char* name;
    TypePlatePeer::Options peer;
    const char* number;         // machine number 1
    std::string cellController; // [CellController] of C:\Computer.ini
    std::string programIni;     // more lines of the program ini
    std::string extraIni;       // machine.ini, after the peer's map
    const char* peerAddress;
    std::uint32_t nMask;
    size_t nRequests;
    win::ULONGLONG nMaxSleptMs; // on the machine clock: the polls stopped early
};

const std::string kCellController = "[CellController]\r\nAddress=172.16.17.3\r\n";

const PlateCase kPlateCases[] = {
    {"the plate pads the machine number",
     {Plate(4711), 10, ""},
     "4711",
     kCellController,
     "",
     "",
     "172.16.17.4:502",
     0,
     1,
     59000},
    {"another machine",
     {Plate(4711), 10, ""},
     "4712",
     kCellController,
     "",
     "",
     "172.16.17.4:502",
     0x800,
     1,
     59000},
    {"commission 0",
     {Plate(0), 10, ""},
     "4711",
     kCellController,
     "",
     "",
     "172.16.17.4:502",
     0x400,
     1,
     59000},
    {"the exception reply",
     {Plate(4711), 5, ""},
     "4711",
     kCellController,
     "",
     "",
     "172.16.17.4:502",
     0x400,
     1,
     59000},
    {"a plate closing after 24 bytes",
     {Plate(4711), 10, "short"},
     "4711",
     kCellController,
     "",
     "",
     "172.16.17.4:502",
     0x400,
     1,
     59000},
    {"silent to the echo",
     {Plate(4711), 10, ""},
     "4711",
     kCellController,
     "",
     "[Ping]\n172.16.17.4=silent\n",
     "172.16.17.4:502",
     0,
     0,
     5000},
    {"answers the echo, refuses the connection",
     {Plate(4711), 10, ""},
     "4711",
     kCellController,
     "",
     "[Ping]\n172.16.17.4=answer 1\n",
     "172.16.17.9:502",
     0x400,
     0,
     10},
    {"no cell controller", {Plate(4711), 10, ""}, "4712", "", "", "", "172.16.17.4:502", 0, 0, 0},
    {"the placeholder is no cell controller",
     {Plate(4711), 10, ""},
     "4712",
     "[CellController]\r\nAddress=11.1.1.1\r\n",
     "",
     "",
     "172.16.17.4:502",
     0,
     0,
     0},
    {"address and port of the program ini",
     {Plate(4712), 10, ""},
     "4711",
     kCellController,
     "[TypePlate]\r\nAddress=10.1.2.3\r\n[AutoInstall]\r\nTypePlatePort=1502\r\n",
     "",
     "10.1.2.3:1502",
     0x800,
     1,
     59000},
};

TEST_F(CheckTest, TheTypePlateAnswersForTheMachine) {
    for (const auto& c : kPlateCases) {
        SCOPED_TRACE(c.name);
        // The peer must exist before SetUpWith, which needs its port for the network map.
        TypePlatePeer l_peer(c.peer);
        SetUpWith("[Network]\n" + std::string(c.peerAddress) +
                  "=127.0.0.1:" + std::to_string(l_peer.Port()) + "\n" + c.extraIni);
        // A new clock per case makes SleptMs start afresh. SetClock's result is dropped here, so
        // m_pOldClock still holds the clock from before the test.
        m_pClock = std::make_shared<qvtest::PacedClock>();
        win::SetClock(m_pClock);
        ProgramIni(c.programIni);
        m_machine.WriteFile(L"C:\\Computer.ini",
                            ComputerIni({{"123", c.number}}) + c.cellController);
        QVMachineConfig l_config;
        ASSERT_TRUE(l_config.ReadFromComputerFile(L"C:\\Computer.ini"));
        EXPECT_EQ(l_config.Check(), c.nMask);
        // A limit of 0 means that the check did not wait at all.
        EXPECT_LE(m_pClock->SleptMs(), c.nMaxSleptMs);
        // One request even after an exception or a short reply: a failed query is not repeated.
        EXPECT_EQ(l_peer.Requests().size(), c.nRequests);
    }
}

} // namespace
