// The network-component library over machine.ini's devices: what a scan sees and knows, lists
// that move on only by a component's Finish, the profiles it adds, probes across subnets and
// text getters that never write past the caller's buffer.

#include "network/wirenode/Wirenode.h"

#include "tests/network/NetworkMachine.h"
#include "win/Windows.h"
#include "win/net/NetworkState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The PC is 172.16.17.1/24. Device 1 knows its role, 2 does not, 3 has an all-zero MAC, 4 lies
// in 10.10.0.0/16, 5 is known by [KnownMacIds] under another spelling of its MAC.
const std::string kDevices = "[Adapter 1]\n"
                             "Name={A1}\n"
                             "Address=172.16.17.1\n"
                             "[Device 1]\n"
                             "MAC=00-01-05-00-00-01\n"
                             "Manufacturer=Sator\n"
                             "Address=172.16.17.200\n"
                             "Functionality=VPX\n"
                             "Profile=VPX Camera\n"
                             "RegularAddress=172.16.17.5\n"
                             "Profile.PATH_FTP=/data\n"
                             "Profile.USE_FTP=VPX\n"
                             "[Device 2]\n"
                             "MAC=00-01-05-00-00-02\n"
                             "Manufacturer=Beckhoff\n"
                             "Address=172.16.17.201\n"
                             "[Device 3]\n"
                             "MAC=00-00-00-00-00-00\n"
                             "Address=172.16.17.202\n"
                             "[Device 4]\n"
                             "MAC=00-01-05-00-00-04\n"
                             "Address=10.10.10.1\n"
                             "Mask=255.255.0.0\n"
                             "[Device 5]\n"
                             "MAC=00-01-05-00-00-05\n"
                             "Address=172.16.17.203\n"
                             "[Functionality ELAU_FTP]\n"
                             "Profile=ELAU Drive\n"
                             "RegularAddress=172.16.17.30\n"
                             "Profile.USE_FTP=ELAU\n"
                             "[Network]\n"
                             "DeviceScanMs=1500\n";

const char* const kKnownMacIds = "[KnownMacIds]\r\nCnt=1\r\nMacId1=00:01:05:00:00:05\r\n"
                                 "IpAddress1=172.16.17.35\r\nFunctionality1=ELAU_FTP\r\n";

constexpr const wchar_t* kProgramIni = L"C:\\Quovane\\Quovane.ini";

using Component = std::shared_ptr<idll::NetworkComponentInterface>;
using Getter = bool (idll::NetworkComponentInterface::*)(wchar_t*, unsigned);

// The getters take the buffer's size in bytes, hence sizeof and not 260. Their bool is dropped and
// the buffer starts uninitialised, so this relies on the getter to end its text with a NUL even
// when it has nothing to give.
std::wstring Text(const Component& p_pComponent, Getter p_get) {
    wchar_t l_sz[260];
    (p_pComponent.get()->*p_get)(l_sz, sizeof l_sz);
    return l_sz;
}

std::wstring Mac(const Component& p_p) {
    return Text(p_p, &idll::NetworkComponentInterface::GetMacAddressText);
}

// The machine is a member and is built before the constructor's body runs, so the files and the
// log stream set up there already have a machine behind them. The library's logger is global to
// the process: each test attaches it and must detach it again.
class WirenodeTest : public ::testing::Test {
protected:
    // The extra text follows kDevices, which ends inside [Network]. It should therefore open with
    // a section header of its own, or its keys become [Network] keys.
    explicit WirenodeTest(const std::string& p_strExtra = "") : m_net(kDevices + p_strExtra) {
        m_net.m_machine.WriteFile(L"C:\\Computer.ini", kKnownMacIds);
        Wirenode::SetLoggerStream(dbg::LogStreamAccess::Instance().GetStream());
        Wirenode::SetLogLevel(9);
    }
    // Runs before m_net is destroyed, so the library has let go of the stream while the machine
    // still exists.
    ~WirenodeTest() override {
        Wirenode::SetLoggerStream(nullptr);
        Wirenode::SetLogLevel(0);
    }

    // A finished scan; the number of 500 ms polls it took.
    std::shared_ptr<idll::NetworkComponentSuiteInterface> Scan(int* p_pPolls = nullptr) {
        // The limit of 100 polls, 50 seconds of machine time, keeps a scan that does not end from
        // hanging the test. With DeviceScanMs=1500 the third sleep finishes the scan and the count
        // is 3.
        auto l_pSuite = idll::NetworkComponentSuiteObject();
        l_pSuite->StartScan();
        int l_nPolls = 0;
        while (l_pSuite->IsScanning() && l_nPolls < 100) {
            win::Sleep(500);
            ++l_nPolls;
        }
        if (p_pPolls) *p_pPolls = l_nPolls;
        return l_pSuite;
    }

    // The MAC texts of a walk over the list.
    static std::vector<std::wstring> Walk(const std::shared_ptr<idll::NetworkComponentList>& p_l) {
        // The loop has no step of its own: Finish is what advances the list. Should it fail to,
        // the walk stops at ten entries and the caller's comparison fails instead of looping
        // forever. The list is used up afterwards and needs First before another walk.
        std::vector<std::wstring> l_out;
        for (p_l->First(); !p_l->IsDone() && l_out.size() < 10;) {
            auto l_p = p_l->GetCurrent();
            l_out.push_back(Mac(l_p));
            l_p->Finish();
        }
        return l_out;
    }

    qvtest::NetworkMachine m_net;
};

TEST_F(WirenodeTest, AScanSeesTheDevicesInThePcsSubnetsAndKnowsThoseWithAFunctionality) {
    int l_nPolls = 0;
    auto l_pSuite = Scan(&l_nPolls);
    EXPECT_EQ(l_nPolls, 3); // 1500 ms of the machine clock

    std::shared_ptr<idll::NetworkComponentList> l_pAll, l_pUnknown, l_pKnown;
    l_pSuite->GetAllComponents(l_pAll);
    l_pSuite->GetUnknownComponents(l_pUnknown);
    l_pSuite->GetProfileComponents(l_pKnown);
    EXPECT_EQ(Walk(l_pUnknown),
              (std::vector<std::wstring>{L"00-01-05-00-00-02", L"00-00-00-00-00-00"}));
    EXPECT_EQ(Walk(l_pKnown),
              (std::vector<std::wstring>{L"00-01-05-00-00-01", L"00-01-05-00-00-05"}));

    struct Row {
        const wchar_t* mac;
        const wchar_t* manufacturer;
        const wchar_t* address;
        const wchar_t* profile;
        const wchar_t* regular;
    };
    const Row l_rows[] = {
        {L"00-01-05-00-00-01", L"Sator", L"172.16.17.200", L"VPX Camera", L"172.16.17.5"},
        {L"00-01-05-00-00-02", L"Beckhoff", L"172.16.17.201", L"", L""},
        {L"00-00-00-00-00-00", L"", L"172.16.17.202", L"", L""},
        // its functionality's profile, and the address [KnownMacIds] gives it
        {L"00-01-05-00-00-05", L"", L"172.16.17.203", L"ELAU Drive", L"172.16.17.35"},
    };
    l_pAll->First();
    for (const auto& r : l_rows) {
        ASSERT_FALSE(l_pAll->IsDone()) << r.mac;
        auto l_p = l_pAll->GetCurrent();
        EXPECT_EQ(Mac(l_p), r.mac);
        EXPECT_EQ(Text(l_p, &idll::NetworkComponentInterface::GetManufacturer), r.manufacturer);
        EXPECT_EQ(Text(l_p, &idll::NetworkComponentInterface::GetCurrentAddress), r.address);
        EXPECT_EQ(Text(l_p, &idll::NetworkComponentInterface::GetProfileName), r.profile);
        EXPECT_EQ(Text(l_p, &idll::NetworkComponentInterface::GetRegularAddress), r.regular);
        const Wirenode::MacId l_id = l_p->GetMacId();
        // The MAC text has 17 characters, so offset 15 is its last pair of digits:
        // "00-01-05-00-00-05" gives 5, which must equal byte 5, the sixth. Index 6 lies past the
        // end and reads as 0.
        EXPECT_EQ(l_id.GetByte(5), std::wcstoul(r.mac + 15, nullptr, 16)) << r.mac;
        EXPECT_EQ(l_id.GetByte(6), 0);
        l_p->Finish();
    }
    // After four Finish calls the list is done, which also proves that device 4 did not slip in as
    // a fifth entry. A finished list hands out a null component, so callers must check IsDone
    // before they use the current one.
    EXPECT_TRUE(l_pAll->IsDone());
    EXPECT_EQ(l_pAll->GetCurrent(), nullptr);
}

TEST_F(WirenodeTest, AListMovesOnOnlyByTheFinishOfItsCurrentComponent) {
    auto l_pSuite = Scan();
    std::shared_ptr<idll::NetworkComponentList> l_pList;
    l_pSuite->GetAllComponents(l_pList);
    l_pList->First();
    auto l_pFirst = l_pList->GetCurrent();
    // Asking for the current component again does not advance the list; both calls give the same
    // object.
    EXPECT_EQ(l_pList->GetCurrent(), l_pFirst);
    EXPECT_FALSE(l_pList->IsDone());
    l_pFirst->Finish();
    auto l_pSecond = l_pList->GetCurrent();
    EXPECT_NE(l_pSecond, l_pFirst);
    // A second Finish of the first, and the Finish of a component another list handed out,
    // move nothing.
    l_pFirst->Finish();
    std::shared_ptr<idll::NetworkComponentList> l_pKnown;
    l_pSuite->GetProfileComponents(l_pKnown);
    auto l_pOther = l_pKnown->GetCurrent();
    EXPECT_EQ(l_pOther, l_pFirst); // one object per device across the lists
    // The component is current in l_pKnown but no longer in l_pList, so this one call moves the
    // first list on to device 5 and leaves the second where it was.
    l_pOther->Finish();
    EXPECT_EQ(l_pList->GetCurrent(), l_pSecond);
    EXPECT_EQ(Mac(l_pKnown->GetCurrent()), L"00-01-05-00-00-05");
    // The component stays valid after its round.
    EXPECT_EQ(Mac(l_pFirst), L"00-01-05-00-00-01");
    // First rewinds a list that is under way, and the same object comes back rather than a new one
    // for the same device.
    l_pList->First();
    EXPECT_EQ(l_pList->GetCurrent(), l_pFirst);
}

TEST_F(WirenodeTest, AFunctionalityGivenByTheUserMakesADeviceKnown) {
    auto l_pSuite = Scan();
    std::shared_ptr<idll::NetworkComponentList> l_pUnknown;
    l_pSuite->GetUnknownComponents(l_pUnknown);
    // A list just fetched already stands on its first component, so First is needed only to start
    // over.
    auto l_p = l_pUnknown->GetCurrent();
    ASSERT_EQ(Mac(l_p), L"00-01-05-00-00-02");

    struct Case {
        const wchar_t* functionality;
        const wchar_t* profile;
        const wchar_t* regular;
        size_t known;
    };
    // Devices 1 and 5 are known from the start, so giving device 2 a functionality makes three,
    // and the empty text brings the count back to two. The rows build on each other through the
    // one component, so the empty one has to come last.
    const Case l_cases[] = {
        {L"ELAU_FTP", L"ELAU Drive", L"172.16.17.30", 3},
        {L"_Other", L"_Other", L"", 3}, // no machine.ini section: named after it
        {L"", L"", L"", 2},             // taken back
    };
    for (const auto& c : l_cases) {
        l_p->SetFunctionality(c.functionality);
        EXPECT_EQ(Text(l_p, &idll::NetworkComponentInterface::GetProfileName), c.profile);
        EXPECT_EQ(Text(l_p, &idll::NetworkComponentInterface::GetRegularAddress), c.regular);
        // The list is fetched anew for each row, after the change, so that it reflects the
        // functionality just set.
        std::shared_ptr<idll::NetworkComponentList> l_pKnown;
        l_pSuite->GetProfileComponents(l_pKnown);
        EXPECT_EQ(Walk(l_pKnown).size(), c.known) << c.functionality;
    }
}

TEST_F(WirenodeTest, CreateProfileAddsOnceAndNeverPastTwentyProfiles) {
    // One existing entry with a section of its own shows that adding a profile keeps what the file
    // already holds.
    m_net.m_machine.WriteFile(kProgramIni, "[Quovane]\r\nCntEntries=1\r\nEntry1=Base\r\n"
                                           "[Base]\r\nType=Files\r\n");
    auto l_pSuite = Scan();
    std::shared_ptr<idll::NetworkComponentList> l_pAll;
    l_pSuite->GetAllComponents(l_pAll);
    // The list starts at device 1, which has a functionality, and its Finish leads to device 2,
    // which has none. Both components are used long after their turn in the list.
    auto l_pVpx = l_pAll->GetCurrent();
    l_pVpx->Finish();
    auto l_pUnknown = l_pAll->GetCurrent();

    // The count goes from 1 to 2 and the new name becomes Entry2. The new section takes the
    // functionality as its Type and the device's "Profile." keys without that prefix, so
    // Profile.PATH_FTP=/data turns into PATH_FTP=/data.
    EXPECT_TRUE(l_pVpx->CreateProfile());
    const std::string l_strOnce = "[Quovane]\r\nCntEntries=2\r\nEntry1=Base\r\n"
                                  "Entry2=VPX Camera\r\n[Base]\r\nType=Files\r\n"
                                  "[VPX Camera]\r\nType=VPX\r\nPATH_FTP=/data\r\nUSE_FTP=VPX\r\n";
    EXPECT_EQ(m_net.m_machine.ReadFile(kProgramIni), l_strOnce);
    // A profile already listed and a device without a functionality are both refused, and the file
    // must stay the same to the byte.
    EXPECT_FALSE(l_pVpx->CreateProfile());
    EXPECT_FALSE(l_pUnknown->CreateProfile());
    EXPECT_EQ(m_net.m_machine.ReadFile(kProgramIni), l_strOnce);
    EXPECT_TRUE(m_net.Logged("Profile \"VPX Camera\" not added to C:\\Quovane\\Quovane.ini: it is "
                             "Entry2 already"));
    EXPECT_TRUE(m_net.Logged("No profile for 00-01-05-00-00-02: its functionality is unknown"));

    struct Case {
        std::string ini;
        const wchar_t* functionality;
        const char* logged;
    };
    // Each row is a different reason to refuse. "Quovane" has no section in machine.ini, so the
    // profile is named after the functionality itself and would collide with the program's own
    // section. A "]" in the name would close the section header too early.
    const Case l_cases[] = {
        {"[Quovane]\r\nCntEntries=20\r\n", L"ELAU_FTP", "the list holds 20 profiles"},
        {"[Quovane]\r\nCntEntries=-1\r\n", L"ELAU_FTP", "the list holds -1 profiles"},
        {"[Quovane]\r\nCntEntries=0\r\n[ELAU Drive]\r\nPATH=C:\\\r\n", L"ELAU_FTP",
         "the file has a section of that name"},
        {"[Quovane]\r\nCntEntries=0\r\n", L"Quovane", "the file has a section of that name"},
        {"[Quovane]\r\nCntEntries=0\r\n", L"Bad]Name", "the name cannot be a profile's"},
    };
    for (const auto& c : l_cases) {
        // The file is written afresh for each row, so the comparison below shows that a refusal
        // changes neither the count nor the sections.
        m_net.m_machine.WriteFile(kProgramIni, c.ini);
        l_pUnknown->SetFunctionality(c.functionality);
        EXPECT_FALSE(l_pUnknown->CreateProfile()) << c.logged;
        EXPECT_EQ(m_net.m_machine.ReadFile(kProgramIni), c.ini) << c.logged;
        EXPECT_TRUE(m_net.Logged(c.logged)) << c.logged;
    }

    // A count of 19 is the last that leaves room. The read-only file makes the first attempt fail
    // with error 5, access denied; once the attribute is gone the same call succeeds as Entry20,
    // so the failed attempt left nothing behind that blocks a retry.
    m_net.m_machine.WriteFile(kProgramIni, "[Quovane]\r\nCntEntries=19\r\n");
    l_pUnknown->SetFunctionality(L"ELAU_FTP");
    ASSERT_TRUE(win::SetFileAttributes(kProgramIni, win::FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(l_pUnknown->CreateProfile());
    EXPECT_TRUE(m_net.Logged("not added to C:\\Quovane\\Quovane.ini: error 5"));
    ASSERT_TRUE(win::SetFileAttributes(kProgramIni, win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(l_pUnknown->CreateProfile());
    EXPECT_EQ(m_net.m_machine.ReadFile(kProgramIni),
              "[Quovane]\r\nCntEntries=20\r\nEntry20=ELAU Drive\r\n"
              "[ELAU Drive]\r\nType=ELAU_FTP\r\nUSE_FTP=ELAU\r\n");
}

TEST_F(WirenodeTest, AProbeAnswersOnlyFromAnAddressInTheDevicesSubnet) {
    // This component comes from no scan: it knows just the address it is given, and its MAC text
    // stays empty until a probe is answered.
    auto l_p = idll::GetNetworkComponentObject();
    l_p->SetAddress(L"10.10.10.1");
    EXPECT_FALSE(l_p->Probe());
    EXPECT_EQ(Mac(l_p), L"");

    win::net::LiveAddress l_added;
    l_added.strAddress = L"10.10.10.254";
    l_added.strMask = L"255.255.0.0";
    l_added.nAdapterIndex = 2;
    ASSERT_EQ(win::net::AddLiveAddress(l_added), 0u);
    EXPECT_TRUE(l_p->Probe());
    EXPECT_EQ(Mac(l_p), L"00-01-05-00-00-04");
    EXPECT_EQ(Text(l_p, &idll::NetworkComponentInterface::GetCurrentAddress), L"10.10.10.1");

    // The first address is in a reachable subnet but belongs to no device, the second is the PC's
    // own, and the last two are no addresses. Each must fail although the same component was
    // answered just before.
    for (const wchar_t* l_psz : {L"10.10.10.2", L"172.16.17.1", L"", L"garbage"}) {
        l_p->SetAddress(l_psz);
        EXPECT_FALSE(l_p->Probe()) << l_psz;
    }
}

TEST_F(WirenodeTest, TextGettersCutWithinTheBufferAndSayWhen) {
    // The appended section names device 2 again, and its 50 characters have to replace "Beckhoff".
    // The scan comes after this, so that it reads the new configuration.
    m_net.m_machine.Reconfigure(kDevices + "[Device 2]\nManufacturer=" + std::string(50, 'M') +
                                "\n");
    auto l_pSuite = Scan();
    std::shared_ptr<idll::NetworkComponentList> l_pUnknown;
    l_pSuite->GetUnknownComponents(l_pUnknown);
    auto l_p = l_pUnknown->GetCurrent();

    struct Case {
        unsigned bytes;
        size_t chars; // copied before the NUL
    };
    // The first row is 30 characters whatever the width of wchar_t. The second is a fixed 60
    // bytes: with four-byte characters that is 15 places, so 14 characters and the NUL. In the
    // last row only the NUL fits.
    const Case l_cases[] = {
        {30 * sizeof(wchar_t), 29}, // the caller's 30 characters
        {60, 60 / sizeof(wchar_t) - 1},
        {sizeof(wchar_t), 0},
    };
    for (const auto& c : l_cases) {
        // One place more than the largest case, so that index 30 still exists as a sentinel. The
        // fill shows a write past the size that was passed, even where it stays inside the array.
        wchar_t l_sz[31];
        std::fill(l_sz, l_sz + 31, L'#');
        EXPECT_FALSE(l_p->GetManufacturer(l_sz, c.bytes)) << c.bytes;
        EXPECT_EQ(std::wstring(l_sz), std::wstring(c.chars, L'M')) << c.bytes;
        EXPECT_EQ(l_sz[c.bytes / sizeof(wchar_t)], L'#') << c.bytes; // nothing past the buffer
    }
    // With no bytes to write to, not even a NUL may be stored, so the first character must
    // survive. A null buffer is refused in the same way, whatever size comes with it.
    wchar_t l_sz[2] = {L'#', L'#'};
    EXPECT_FALSE(l_p->GetManufacturer(l_sz, 0));
    EXPECT_EQ(l_sz[0], L'#');
    EXPECT_FALSE(l_p->GetManufacturer(nullptr, 60));
    EXPECT_TRUE(m_net.Logged("Manufacturer \"" + std::string(50, 'M') + "\" cut to 29 characters"));
    EXPECT_TRUE(m_net.Logged("Manufacturer: no room in a buffer of 0 bytes"));

    // Detached, the library writes nothing more.
    Wirenode::SetLoggerStream(nullptr);
    // One byte is too small for a wide character, so this call has the same cause to complain as
    // the zero-byte one above. The odd size makes its message distinct from the one already
    // logged.
    l_p->GetManufacturer(l_sz, 1);
    EXPECT_FALSE(m_net.Logged("no room in a buffer of 1 bytes"));
}

// Adds a second DeviceScanMs after the 1500 in kDevices; the test holds only if the later value
// wins.
class NeverEndingScan : public WirenodeTest {
protected:
    NeverEndingScan() : WirenodeTest("[Network]\nDeviceScanMs=never\n") {}
};

TEST_F(NeverEndingScan, ScansUntilTheSuiteGoes) {
    auto l_pSuite = idll::NetworkComponentSuiteObject();
    l_pSuite->StartScan();
    // A second start while the scan runs is harmless: it is logged and the first scan goes on.
    l_pSuite->StartScan();
    // Twenty sleeps of 500 ms are 10 seconds of machine time, well beyond the 1500 ms after which
    // the other tests' scans end.
    for (int l_i = 0; l_i < 20; ++l_i) {
        EXPECT_TRUE(l_pSuite->IsScanning());
        win::Sleep(500);
    }
    std::shared_ptr<idll::NetworkComponentList> l_pAll;
    l_pSuite->GetAllComponents(l_pAll);
    // A list taken while the scan still runs is empty, so it is done at once although the machine
    // has devices to find.
    EXPECT_TRUE(l_pAll->IsDone());
    EXPECT_TRUE(m_net.Logged("A scan is running already"));
}

} // namespace
