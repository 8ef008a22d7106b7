// The component-network scan as a step sequence over machine.ini's devices, with a scripted
// functionality question: what it asks, the DHCP entries, the [TmpAddress] entries and the
// profile names it gives, its steps and polls, and the limit of a scan that never ends.

#include "network/QVStepsInitWirenode.h"

#include "foundation/error/Unattended.h"
#include "network/FunctionalityPrompt.h"
#include "tests/network/search/SearchMachine.h"
#include "win/ini/PrivateProfile.h"
#include "win/ui/MessageQueue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::wstring>;

constexpr const wchar_t* kDhcpFile = L"c:\\Program Files\\DHCP\\DhcpSrv.ini";
constexpr const wchar_t* kComputerIni = L"C:\\Computer.ini";

// A device of the component network; an empty functionality leaves it unknown.
std::string Device(int p_n, const std::string& p_strMac, const std::string& p_strAddress,
                   const std::string& p_strFunctionality = "") {
    std::string l_str = "[Device " + std::to_string(p_n) + "]\nMAC=" + p_strMac +
                        "\nManufacturer=Maker " + std::to_string(p_n) +
                        "\nAddress=" + p_strAddress + "\n";
    if (!p_strFunctionality.empty())
        l_str += "Functionality=" + p_strFunctionality + "\nProfile=" + p_strFunctionality +
                 " Profile\nRegularAddress=172.16.17." + std::to_string(10 + p_n) + "\n";
    return l_str;
}

const std::string kElau = "[Functionality ELAU_FTP]\nProfile=ELAU Drive\n"
                          "RegularAddress=172.16.17.30\n";
const std::string kMac1 = "00-01-05-00-00-01";

// The lines "key=value" of a section.
Texts Section(const wchar_t* p_pszFile, const wchar_t* p_pszSection) {
    std::vector<wchar_t> l_buf(32768);
    const win::DWORD l_n = win::GetPrivateProfileSection(
        p_pszSection, l_buf.data(), static_cast<win::DWORD>(l_buf.size()), p_pszFile);
    Texts l_out;
    for (const wchar_t* l_p = l_buf.data(); l_p < l_buf.data() + l_n && *l_p;
         l_p += wcslen(l_p) + 1)
        l_out.push_back(l_p);
    return l_out;
}

// "<MAC>=<IPADDR>" of every section of the DHCP server file.
Texts Leases() {
    std::vector<wchar_t> l_buf(32768);
    const win::DWORD l_n = win::GetPrivateProfileSectionNames(
        l_buf.data(), static_cast<win::DWORD>(l_buf.size()), kDhcpFile);
    Texts l_out;
    for (const wchar_t* l_p = l_buf.data(); l_p < l_buf.data() + l_n && *l_p;
         l_p += wcslen(l_p) + 1) {
        wchar_t l_sz[64] = {};
        win::GetPrivateProfileString(l_p, L"IPADDR", L"", l_sz, 64, kDhcpFile);
        l_out.push_back(std::wstring(l_p) + L"=" + l_sz);
    }
    return l_out;
}

enum class Answer { NoDialog, Cancel, OkWithoutChoice, ElauFtp };

struct RunCase {
    const char* what;
    std::string devices;
    std::string knownMacIds; // lines of [KnownMacIds] in C:\Computer.ini
    Answer answer;
    bool unattended;
    Texts asked; // the MACs the question was asked for
    Texts names;
    Texts leases;
    Texts tmpAddresses;
    const char* logged;
    const char* notLogged = "\x01"; // none
};

TEST(StepsInitWirenode, RunOverTheDevicesOfTheComponentNetwork) {
    const RunCase l_cases[] = {
        {"an empty network", "", "", Answer::ElauFtp, false, {}, {}, {}, {}, "Scan finished"},
        {"an unknown device named",
         kElau + Device(1, kMac1, "172.16.17.201"),
         "",
         Answer::ElauFtp,
         false,
         {L"00-01-05-00-00-01"},
         // made in the first walk, and named again as a known device in the last step
         {L"ELAU Drive", L"ELAU Drive"},
         {L"00-01-05-00-00-01=172.16.17.30"},
         {L"ELAU Drive=172.16.17.201"},
         "Exchanged Component"},
        {"an unknown device cancelled",
         kElau + Device(1, kMac1, "172.16.17.201"),
         "",
         Answer::Cancel,
         false,
         {L"00-01-05-00-00-01"},
         {},
         {},
         {},
         "\r\nRegular IP Address is empty: 172.16.17.201"},
        {"OK without a choice counts as Cancel",
         kElau + Device(1, kMac1, "172.16.17.201"),
         "",
         Answer::OkWithoutChoice,
         false,
         {L"00-01-05-00-00-01"},
         {},
         {},
         {},
         "taken as Cancel",
         "has the functionality"},
        {"an all-zero MAC is never offered",
         Device(1, "00-00-00-00-00-00", "172.16.17.201"),
         "",
         Answer::ElauFtp,
         false,
         {},
         {},
         {},
         {},
         "All Bytes Zero"},
        {"a device at 172.16.17.1 gets no DHCP entry",
         kElau + Device(1, kMac1, "172.16.17.1"),
         "",
         Answer::ElauFtp,
         false,
         {L"00-01-05-00-00-01"},
         {L"ELAU Drive", L"ELAU Drive"},
         {},
         {L"ELAU Drive="},
         "Exchanged Component"},
        // (and a name far past 30 characters, kept whole)
        {"above 199 a temporary address, at 199 none",
         Device(1, kMac1, "172.16.17.200", "VPX") + Device(2, "00-01-05-00-00-02", "172.16.17.199",
                                                           "CAMERA_OF_THE_SECOND_FILLING_STATION"),
         "",
         Answer::ElauFtp,
         false,
         {},
         {L"VPX Profile", L"CAMERA_OF_THE_SECOND_FILLING_STATION Profile", L"VPX Profile",
          L"CAMERA_OF_THE_SECOND_FILLING_STATION Profile"},
         {L"00-01-05-00-00-01=172.16.17.11", L"00-01-05-00-00-02=172.16.17.12"},
         {L"VPX Profile=172.16.17.200", L"CAMERA_OF_THE_SECOND_FILLING_STATION Profile="},
         "AddQvn:"},
        {"cancelled, its regular address from the second walk",
         Device(1, kMac1, "172.16.17.201"),
         "Cnt=1\r\nMacId1=00-01-05-00-00-01\r\nIpAddress1=172.16.17.40\r\n",
         Answer::Cancel,
         false,
         {L"00-01-05-00-00-01"},
         {},
         {L"00-01-05-00-00-01=172.16.17.40"},
         {},
         "Configuring: "},
        {"unattended: nobody is asked",
         kElau + Device(1, kMac1, "172.16.17.201"),
         "",
         Answer::ElauFtp,
         true,
         {},
         {},
         {},
         {},
         "is not asked; it stays unknown"},
        {"no dialog installed",
         kElau + Device(1, kMac1, "172.16.17.201"),
         "",
         Answer::NoDialog,
         false,
         {},
         {},
         {},
         {},
         "No functionality dialog"},
    };
    for (const auto& c : l_cases) {
        SCOPED_TRACE(c.what);
        qvtest::SearchMachine l_pc(c.devices);
        l_pc.m_machine.WriteFile(kComputerIni, "[CD1_Setup]\r\nComponentAdapter=Component Card\r\n"
                                               "[KnownMacIds]\r\n" +
                                                   c.knownMacIds);
        const std::string l_strComputerIni = l_pc.m_machine.ReadFile(kComputerIni);
        l_pc.m_machine.MakeDir(L"C:\\Program Files\\DHCP"); // the PC's DHCP server
        g_bUnattended = c.unattended;

        cfg::QVStepsInitWirenode l_steps;
        Texts l_asked;
        std::vector<int> l_steps_asked;
        cfg::FunctionalityPrompt l_prompt;
        if (c.answer != Answer::NoDialog)
            l_prompt = [&](const std::wstring& p_strMac,
                           const std::wstring& p_strMaker) -> std::optional<std::wstring> {
                l_asked.push_back(p_strMac);
                EXPECT_EQ(p_strMaker, L"Maker 1");
                EXPECT_EQ(l_steps.GetCurrentStep(), 2);
                EXPECT_EQ(l_steps.GetName(), L"Assigning functionalities");
                if (c.answer == Answer::Cancel) return std::nullopt;
                if (c.answer == Answer::OkWithoutChoice) return std::wstring();
                return std::wstring(L"ELAU_FTP");
            };
        const cfg::FunctionalityPrompt l_previous = cfg::SetFunctionalityPrompt(l_prompt);
        l_steps.Run();
        cfg::SetFunctionalityPrompt(l_previous);
        g_bUnattended = false;

        EXPECT_TRUE(l_steps.IsFinished());
        EXPECT_EQ(l_steps.GetCurrentStep(), 4);
        EXPECT_EQ(l_asked, c.asked);
        EXPECT_EQ(Texts(l_steps.GetProfileNames().begin(), l_steps.GetProfileNames().end()),
                  c.names);
        EXPECT_EQ(Leases(), c.leases);
        EXPECT_EQ(Section(kComputerIni, L"TmpAddress"), c.tmpAddresses);
        EXPECT_TRUE(l_pc.Logged(c.logged)) << c.logged;
        EXPECT_FALSE(l_pc.Logged(c.notLogged)) << c.notLogged;
        if (c.devices.empty()) {
            EXPECT_EQ(l_pc.m_machine.ReadFile(kComputerIni), l_strComputerIni);
            EXPECT_FALSE(l_pc.m_machine.Exists(kDhcpFile));
            EXPECT_FALSE(l_pc.m_machine.Exists(L"C:\\Quovane\\Quovane.ini"));
        }
    }
}

// What a progress dialog would show at each pump of the scan.
struct Shown {
    int step;
    std::wstring headline;
    std::wstring status;
    bool operator==(const Shown& p_o) const {
        return step == p_o.step && headline == p_o.headline && status == p_o.status;
    }
};

TEST(StepsInitWirenode, ShowsItsStepsAndPollsTheScanEveryHalfSecond) {
    qvtest::SearchMachine l_pc(Device(1, kMac1, "172.16.17.200", "VPX") +
                               "[Network]\nDeviceScanMs=2000\n");
    cfg::QVStepsInitWirenode l_steps;
    EXPECT_EQ(l_steps.GetStepCount(), 4);
    EXPECT_EQ(l_steps.GetStepListText(), L"Scanning component network;Assigning "
                                         L"functionalities;Rescanning component network;"
                                         L"Generating profiles");

    // A window of the dialog's thread that notes each change and asks to be called again.
    std::vector<Shown> l_shown;
    win::HWND l_hWnd = nullptr;
    l_hWnd = win::CreateMessageWindow([&](win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
        const Shown l_now{l_steps.GetCurrentStep(), l_steps.GetName(), l_steps.GetStatusText()};
        if (l_shown.empty() || !(l_shown.back() == l_now)) l_shown.push_back(l_now);
        win::PostMessage(l_hWnd, win::WM_APP, 0, 0);
        return win::LRESULT(0);
    });
    ASSERT_TRUE(win::PostMessage(l_hWnd, win::WM_APP, 0, 0));
    l_steps.Run();
    win::DestroyWindow(l_hWnd);

    const std::wstring l_strScan = L"Scanning component network";
    EXPECT_EQ(l_shown, (std::vector<Shown>{{1, l_strScan, L""},
                                           {1, l_strScan, L"."},
                                           {1, l_strScan, L".."},
                                           {1, l_strScan, L"..."}}));
    EXPECT_EQ(l_pc.ClockMs(), 2000u);
    EXPECT_EQ(l_steps.GetCurrentStep(), 4);
    EXPECT_EQ(l_steps.GetName(), L"Generating profiles");
    EXPECT_TRUE(l_steps.IsFinished());
}

TEST(StepsInitWirenode, AScanThatNeverEndsIsGivenUpAtTheLimit) {
    qvtest::SearchMachine l_pc(Device(1, kMac1, "172.16.17.200", "VPX") +
                               "[Network]\nDeviceScanMs=never\n");
    cfg::QVStepsInitWirenode l_steps;
    l_steps.Run();
    EXPECT_TRUE(l_steps.IsFinished());
    EXPECT_EQ(l_pc.ClockMs(), cfg::QVStepsInitWirenode::kDefaultScanLimitMs);
    EXPECT_TRUE(l_pc.Logged("has not ended after 300 s: going on with what it found"));
    EXPECT_TRUE(l_steps.GetProfileNames().empty()); // the scan found nothing it finished
    EXPECT_EQ(l_steps.GetStatusText(), L"");
}

} // namespace
