// The devices of the component network: reached only from an address of the PC in their
// subnet, their ports and echo moving with the lease the DHCP server's file gives them at a boot.

#include "win/net/Devices.h"

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/machine/Boot.h"
#include "win/machine/Environment.h"
#include "win/net/AddressMap.h"
#include "win/net/Echo.h"
#include "win/net/NetworkState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win;

namespace {

// The PC is 172.16.17.1/24. Device 1 shares its subnet, device 2 sits in 10.10.0.0/16 behind
// an FTP port, device 3 has no address of its own and device 4's MAC does not read.
const char* const kNetwork = "[Adapter 1]\n"
                             "Name={A1}\n"
                             "Address=172.16.17.1\n"
                             "[Device 1]\n"
                             "MAC=00-01-05-1a-2b-3c\n"
                             "Manufacturer=Beckhoff\n"
                             "Address=172.16.17.200\n"
                             "Functionality=VPX\n"
                             "Profile=VPX Camera\n"
                             "RegularAddress=172.16.17.5\n"
                             "Profile.PATH_FTP=/data\n"
                             "Profile.USE_FTP=VPX\n"
                             "[Device 2]\n"
                             "MAC=00:01:05:00:00:02\n"
                             "Address=10.10.10.1\n"
                             "Mask=255.255.0.0\n"
                             "[Device 3]\n"
                             "MAC=00-01-05-00-00-03\n"
                             "[Device 4]\n"
                             "MAC=00-01-05\n"
                             "Address=172.16.17.210\n"
                             "[Functionality ELAU_FTP]\n"
                             "Profile=ELAU Drive\n"
                             "RegularAddress=172.16.17.30\n"
                             "[Network]\n"
                             "10.10.10.1:21=127.0.0.1:40021\n"
                             "172.16.17.200:21=127.0.0.1:40022\n"
                             "[Ping]\n"
                             "172.16.17.200=answer 4\n";

// Keeps the order in which the devices are discovered, so the tests compare order as well as
// content.
std::vector<std::wstring> Discovered() {
    std::vector<std::wstring> l_out;
    for (const auto& l_d : net::DiscoverDevices())
        l_out.push_back(l_d.strMac + L" " + net::FormatIpv4(l_d.address));
    return l_out;
}

// A text that does not parse is reported but does not end the test, since the check is an EXPECT
// in a function that returns a value.
net::Ipv4 Ip(const wchar_t* p_psz) {
    net::Ipv4 l_a = 0;
    EXPECT_TRUE(net::ParseIpv4(p_psz, l_a)) << p_psz;
    return l_a;
}

// Opens no socket: it resolves the endpoint and gives the error code. The host port is written on
// failure too, and callers that only want the error pass null.
DWORD Connect(const wchar_t* p_pszAddress, unsigned short p_nPort, unsigned short* p_pHostPort) {
    net::Endpoint l_ep;
    const DWORD l_dw = net::ResolveEndpoint(p_pszAddress, p_nPort, l_ep);
    if (p_pHostPort) *p_pHostPort = l_ep.nPort;
    return l_dw;
}

// A failed ASSERT leaves this helper, not the test that called it. The address is usable right
// after the call, because the configuration sets no settle time.
void AddAddress(const wchar_t* p_pszAddress, const wchar_t* p_pszMask) {
    net::LiveAddress l_a;
    l_a.strAddress = p_pszAddress;
    l_a.strMask = p_pszMask;
    l_a.nAdapterIndex = 2;
    ASSERT_EQ(net::AddLiveAddress(l_a), 0u);
}

} // namespace

TEST(Devices, MachineIniDescribesThemAndTheirRoles) {
    qvtest::TestMachine l_machine(kNetwork);
    const auto l_devices = net::MachineDevices();
    // Four sections give three devices: device 4's MAC has three bytes instead of six, so the
    // whole device is left out, its valid address included.
    ASSERT_EQ(l_devices.size(), 3u);
    // MACs come out in one form, upper case with dashes, whatever the ini used: device 1 is
    // written in lower case, device 2 with colons. Lookups and lease sections can then use one
    // spelling.
    EXPECT_EQ(l_devices[0].strMac, L"00-01-05-1A-2B-3C");
    EXPECT_EQ(l_devices[0].strManufacturer, L"Beckhoff");
    EXPECT_EQ(l_devices[0].role.strFunctionality, L"VPX");
    EXPECT_EQ(l_devices[0].role.strProfile, L"VPX Camera");
    EXPECT_EQ(l_devices[0].role.strRegularAddress, L"172.16.17.5");
    using Keys = std::vector<std::pair<std::wstring, std::wstring>>;
    // The keys lose their "Profile." prefix, and the plain Profile entry is not among them, as it
    // is the role's name.
    EXPECT_EQ(l_devices[0].role.profileKeys, (Keys{{L"PATH_FTP", L"/data"}, {L"USE_FTP", L"VPX"}}));
    EXPECT_EQ(l_devices[1].strMac, L"00-01-05-00-00-02");
    EXPECT_EQ(l_devices[1].mask, Ip(L"255.255.0.0"));
    // Zero stands for a device without an address.
    EXPECT_EQ(l_devices[2].address, 0u);
    EXPECT_FALSE(l_devices[0].bLeased);

    // The section name is found without regard to case. VPX below has no section of its own,
    // though device 1 names it as its functionality, so it yields no role.
    auto l_role = net::FunctionalityRole(L"elau_ftp");
    ASSERT_TRUE(l_role);
    EXPECT_EQ(l_role->strProfile, L"ELAU Drive");
    EXPECT_EQ(l_role->strRegularAddress, L"172.16.17.30");
    EXPECT_FALSE(net::FunctionalityRole(L"VPX"));
}

TEST(Devices, AreReachedOnlyFromAnAddressInTheirSubnet) {
    qvtest::TestMachine l_machine(kNetwork);
    EXPECT_EQ(Discovered(), (std::vector<std::wstring>{L"00-01-05-1A-2B-3C 172.16.17.200"}));
    unsigned short l_nPort = 0;
    EXPECT_EQ(Connect(L"172.16.17.200", 21, &l_nPort), 0u);
    EXPECT_EQ(l_nPort, 40022);
    EXPECT_EQ(Connect(L"172.16.17.200", 80, nullptr), DWORD(WSAECONNREFUSED));
    EXPECT_EQ(Connect(L"10.10.10.1", 21, nullptr), DWORD(WSAEHOSTUNREACH));
    EXPECT_EQ(net::EchoRuleFor(Ip(L"10.10.10.1")).kind, net::EchoKind::Silent);
    EXPECT_EQ(net::EchoRuleFor(Ip(L"172.16.17.200")).nDelayMs, 4u);
    EXPECT_FALSE(net::QueryDevice(Ip(L"10.10.10.1")));
    // The device holds its address, reached or not: the PC cannot take it.
    EXPECT_TRUE(net::IsDevicePresent(Ip(L"10.10.10.1")));

    // A temporary address in the device's /16 reaches it, its port and its echo.
    AddAddress(L"10.10.10.254", L"255.255.0.0");
    EXPECT_EQ(Discovered(), (std::vector<std::wstring>{L"00-01-05-1A-2B-3C 172.16.17.200",
                                                       L"00-01-05-00-00-02 10.10.10.1"}));
    EXPECT_EQ(Connect(L"10.10.10.1", 21, &l_nPort), 0u);
    EXPECT_EQ(l_nPort, 40021);
    // No [Ping] line names this address: being reachable is enough to make the device answer.
    EXPECT_EQ(net::EchoRuleFor(Ip(L"10.10.10.1")).kind, net::EchoKind::Answer);
    auto l_device = net::QueryDevice(Ip(L"10.10.10.1"));
    ASSERT_TRUE(l_device);
    EXPECT_EQ(l_device->strMac, L"00-01-05-00-00-02");

    // An added address a device holds never answers.
    AddAddress(L"10.10.10.1", L"255.255.0.0");
    EXPECT_FALSE(net::IsOwnAddress(Ip(L"10.10.10.1")));
    // The port still leads to the device, so the PC's duplicate address does not take over its
    // connections.
    EXPECT_EQ(Connect(L"10.10.10.1", 21, &l_nPort), 0u);
}

TEST(Devices, ABootGivesTheDhcpFilesLeasesAndThePortsMoveWithThem) {
    qvtest::TestMachine l_machine(kNetwork);
    // Device 2's lease is device 1's already; device 3's is no address.
    l_machine.WriteFile(L"C:\\Program Files\\DHCP\\DhcpSrv.ini",
                        "[00-01-05-1A-2B-3C]\r\nIPADDR=172.16.17.5\r\n"
                        "[00-01-05-00-00-02]\r\nIPADDR=172.16.17.5\r\n"
                        "[00-01-05-00-00-03]\r\nIPADDR=172.16.17.999\r\n");
    // The file counts at a boot, not before.
    EXPECT_EQ(net::MachineDevices()[0].address, Ip(L"172.16.17.200"));
    ASSERT_EQ(machine::Boot(), 0u);

    auto l_devices = net::MachineDevices();
    ASSERT_EQ(l_devices.size(), 3u);
    EXPECT_EQ(l_devices[0].address, Ip(L"172.16.17.5"));
    EXPECT_TRUE(l_devices[0].bLeased);
    EXPECT_EQ(l_devices[1].address, Ip(L"10.10.10.1"));
    EXPECT_FALSE(l_devices[1].bLeased);
    EXPECT_EQ(l_devices[2].address, 0u);

    unsigned short l_nPort = 0;
    EXPECT_EQ(Connect(L"172.16.17.5", 21, &l_nPort), 0u);
    EXPECT_EQ(l_nPort, 40022);
    EXPECT_EQ(net::EchoRuleFor(Ip(L"172.16.17.5")).nDelayMs, 4u);
    EXPECT_EQ(Connect(L"172.16.17.200", 21, nullptr), DWORD(WSAEHOSTUNREACH));
    EXPECT_EQ(net::EchoRuleFor(Ip(L"172.16.17.200")).kind, net::EchoKind::Silent);
    EXPECT_FALSE(net::IsDevicePresent(Ip(L"172.16.17.200")));

    // Another file, named by the environment, at the next boot.
    env::Set(L"DHCPSVR_INI", std::wstring(L"D:\\dhcp.ini"));
    EXPECT_EQ(net::DhcpServerFilePath(), L"D:\\dhcp.ini");
    l_machine.WriteFile(L"D:\\dhcp.ini", "[00-01-05-00-00-03]\r\nIPADDR=172.16.17.6\r\n");
    ASSERT_EQ(machine::Boot(), 0u);
    l_devices = net::MachineDevices();
    // The new file has no section for device 1, so the earlier lease is dropped rather than kept
    // and the address of machine.ini returns.
    EXPECT_EQ(l_devices[0].address, Ip(L"172.16.17.200"));
    EXPECT_EQ(l_devices[2].address, Ip(L"172.16.17.6"));
    EXPECT_EQ(net::DhcpFileAddress(L"00-01-05-00-00-03"), L"172.16.17.6");
    env::Set(L"DHCPSVR_INI", std::nullopt);
    // With the variable removed the default path is back. It differs from the path written above
    // in the case of the drive letter, yet the first boot found that file.
    EXPECT_EQ(net::DhcpServerFilePath(), L"c:\\Program Files\\DHCP\\DhcpSrv.ini");
}

TEST(Devices, AScanTakesItsTimeOrNeverEnds) {
    struct Case {
        const char* value;
        // No value means that the scan never ends, which differs from 0, a scan that takes no
        // time.
        std::optional<DWORD> ms;
    };
    // Text that is not a plain non-negative number falls back to 2000 as a whole: "12x" does not
    // count as 12.
    const Case l_cases[] = {{"", 2000},   {"0", 0},     {"150", 150}, {"never", std::nullopt},
                            {"-5", 2000}, {"12x", 2000}};
    for (const auto& c : l_cases) {
        qvtest::TestMachine l_machine(std::string("[Network]\nDeviceScanMs=") + c.value + "\n");
        EXPECT_EQ(net::DeviceScanMs(), c.ms) << c.value;
    }
}
