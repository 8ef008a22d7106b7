// The net command run as a technician runs it: the listing, a ping, connections that the tool's
// process and the test's share until a boot ends them, and the adapters.

#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"
#include "win/net/IpHelper.h"
#include "win/net/NetUse.h"
#include "win/net/NetworkState.h"
#include "win/net/Winsock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kNetwork = "[Network]\n"
                             "10.10.10.1:21=127.0.0.1:40021\n"
                             "10.10.10.9:2003=drop\n"
                             "[Hosts]\n"
                             "FILESRV=10.10.10.30\n"
                             "[Ping]\n"
                             "10.10.10.30=answer 2\n"
                             "10.10.10.31=silent\n"
                             "10.10.10.32=answr 2\n"
                             "[Share \\\\FILESRV\\Backup]\n"
                             "User=backup\n"
                             "Password=s3cret\n";

// Puts "net" and the root in front, so {"ping", "filesrv"} runs as net DIR ping filesrv, and an
// empty list as plain net DIR, which prints the listing. The arguments are taken by value, so the
// caller's stay as they are.
qvtest::ToolRun Net(const qvtest::TestMachine& p_machine, std::vector<std::string> p_args) {
    p_args.insert(p_args.begin(), {"net", p_machine.Root()});
    return qvtest::RunTool(p_args);
}

} // namespace

TEST(CmdNet, ListsPingsAndConnectsAcrossProcesses) {
    qvtest::TestMachine l_machine(kNetwork);
    // Also makes the share's folder and m1 in it on the host, the folder that "use" connects to
    // below.
    l_machine.WriteFile(L"\\\\FILESRV\\Backup\\m1\\a.txt", "a");

    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
    };
    // The order counts. The attempt with the wrong password comes first and must leave nothing
    // behind, so the listing after the good one shows a single connection with uses 1. The unuse
    // with a stray "3" is refused with exit 2, so the connection is still there for the checks
    // after the loop.
    const Case l_cases[] = {
        {{"ping", "filesrv"}, 0, "reply from 10.10.10.30: time=2ms\n"},
        {{"ping", "10.10.10.31"}, 1, "no reply from 10.10.10.31: error 10060\n"},
        {{"use", "\\\\FILESRV\\Backup", "backup", "wrong"}, 1, ""},
        {{"use", "\\\\FILESRV\\Backup\\m1", "backup", "s3cret"},
         0,
         "connected \\\\FILESRV\\Backup\\m1\n"},
        {{},
         0,
         "map:\n"
         "  10.10.10.1:21 -> 127.0.0.1:40021\n"
         "  10.10.10.9:2003 -> drop\n"
         "hosts:\n"
         "  FILESRV = 10.10.10.30\n"
         "echo:\n"
         "  10.10.10.30: answer 2 ms\n"
         "  10.10.10.31: silent\n"
         "  10.10.10.32: not understood: answr 2\n"
         "shares:\n"
         "  \\\\FILESRV\\Backup  user backup\n"
         "connections:\n"
         "  \\\\FILESRV\\Backup\\m1  user backup  uses 1\n"},
        {{"unuse", "\\\\FILESRV\\Backup\\m1", "3"}, 2, ""},
        {{"nosuch"}, 2, ""},
    };
    for (const auto& c : l_cases) {
        auto l_run = Net(l_machine, c.args);
        const std::string l_strArgs = c.args.empty() ? "(list)" : c.args[0];
        EXPECT_EQ(l_run.nExit, c.exit) << l_strArgs;
        EXPECT_EQ(l_run.strOut, c.out) << l_strArgs;
        // The share's password is in machine.ini and on some of the command lines, yet must not
        // show up in any output.
        EXPECT_EQ(l_run.strOut.find("s3cret"), std::string::npos) << l_strArgs;
    }

    // The tool's connection is the session's: this process reaches the share through it.
    auto l_connections = win::net::ShareConnections();
    // An ASSERT, as the next line reads the first element and must not run on an empty list.
    ASSERT_EQ(l_connections.size(), 1u);
    EXPECT_EQ(l_connections[0].strRemote, L"\\\\FILESRV\\Backup\\m1");
    // The tool ends the connection in its own process, and this process sees it gone.
    EXPECT_EQ(Net(l_machine, {"unuse", "\\\\FILESRV\\Backup\\m1"}).nExit, 0);
    EXPECT_TRUE(win::net::ShareConnections().empty());

    // One made here is gone after the tool boots the machine.
    win::USE_INFO_2 l_info{};
    // The structure takes non-const pointers, hence the casts; the literals must not be written
    // to. The fields not set here are zero from the initialiser.
    l_info.ui2_remote = const_cast<wchar_t*>(L"\\\\FILESRV\\Backup");
    l_info.ui2_username = const_cast<wchar_t*>(L"backup");
    l_info.ui2_password = const_cast<wchar_t*>(L"s3cret");
    // Level 2 says that the buffer is a USE_INFO_2, a null server name means the local computer,
    // and 0 is success.
    ASSERT_EQ(win::NetUseAdd(nullptr, 2, reinterpret_cast<win::BYTE*>(&l_info), nullptr), 0u);
    // The other direction: a connection made in this process appears in the tool's listing.
    EXPECT_NE(Net(l_machine, {}).strOut.find("  \\\\FILESRV\\Backup  user backup  uses 1\n"),
              std::string::npos);
    EXPECT_EQ(qvtest::RunTool({"boot", l_machine.Root()}).nExit, 0);
    // This process did not boot or attach again, yet its connection is gone, because the boot
    // ended it for every process on this root.
    EXPECT_TRUE(win::net::ShareConnections().empty());
    EXPECT_NE(Net(l_machine, {}).strOut.find("connections:\n  (none)\n"), std::string::npos);
}

TEST(CmdNet, AdaptersShowTheirRegistrySettingsAndLiveAddresses) {
    // The first adapter has fixed settings, two gateways and a suffix to its interface name; the
    // second has DHCP on, and neither an address nor a MAC of its own.
    qvtest::TestMachine l_machine("[Adapter 1]\n"
                                  "Name={A1}\n"
                                  "Description=Intel PRO/1000\n"
                                  "MAC=00-0C-29-3A-11-01\n"
                                  "IfSuffix=\" - Packet Scheduler Miniport\"\n"
                                  "Address=150.150.98.12\n"
                                  "Mask=255.255.0.0\n"
                                  "Gateway=150.150.0.1 150.150.0.2\n"
                                  "Connection=TWinCAT Access\n"
                                  "[Adapter 2]\n"
                                  "Name={A2}\n"
                                  "Description=Realtek\n"
                                  "Dhcp=1\n");
    win::ULONG l_nContext = 0, l_nInstance = 0;
    // The 2 is an interface index, not an adapter number: the listing below gives adapter 1 index
    // 2 and adapter 2 index 3. The address therefore lands on the first adapter, beside its
    // configured one.
    ASSERT_EQ(win::AddIPAddress(win::inet_addr("172.16.99.1"), win::inet_addr("255.255.255.0"), 2,
                                &l_nContext, &l_nInstance),
              0u);
    const std::string l_strBefore =
        "adapters:\n"
        "  1  {A1}  Intel PRO/1000\n"
        "     index 2, MAC 00-0C-29-3A-11-01, type 6, interface \"Intel PRO/1000 - Packet "
        "Scheduler Miniport\"\n"
        "     registry: DHCP off, IPAddress 150.150.98.12, SubnetMask 255.255.0.0, "
        "DefaultGateway 150.150.0.1 150.150.0.2, NameServer -, connection \"TWinCAT Access\"\n"
        "     live: 150.150.98.12/255.255.0.0, 172.16.99.1/255.255.255.0 (added)\n"
        "  2  {A2}  Realtek\n"
        "     index 3, MAC 02-00-00-00-00-02, type 6\n"
        "     registry: DHCP on (no lease), IPAddress 0.0.0.0, SubnetMask 0.0.0.0, "
        "DefaultGateway -, NameServer -, connection -\n"
        "     live: -\n";
    auto l_run = Net(l_machine, {"adapters"});
    EXPECT_EQ(l_run.nExit, 0);
    EXPECT_EQ(l_run.strOut, l_strBefore);

    EXPECT_EQ(qvtest::RunTool({"boot", l_machine.Root()}).nExit, 0);
    // An added address lives until the next boot, whereas the configured ones come from
    // machine.ini.
    EXPECT_EQ(Net(l_machine, {"adapters"}).strOut.find("(added)"), std::string::npos);
    EXPECT_EQ(Net(l_machine, {"adapters", "extra"}).nExit, 2);
}

TEST(CmdNet, DevicesShowWhereTheyAreAndTheLeaseTheyTakeAtTheNextBoot) {
    qvtest::TestMachine l_machine("[Adapter 1]\n"
                                  "Name={A1}\n"
                                  "Address=172.16.17.1\n"
                                  "[Device 1]\n"
                                  "MAC=00-01-05-1A-2B-3C\n"
                                  "Manufacturer=Beckhoff\n"
                                  "Address=172.16.17.200\n"
                                  "Functionality=VPX\n"
                                  "Profile=VPX Camera\n"
                                  "RegularAddress=172.16.17.5\n"
                                  "[Device 2]\n"
                                  "MAC=00-01-05-00-00-02\n"
                                  "Address=10.10.10.1\n");
    // Sections are matched to devices by MAC. The second entry holds "none", which the listing
    // must show as not an address.
    l_machine.WriteFile(L"C:\\Program Files\\DHCP\\DhcpSrv.ini",
                        "[00-01-05-1A-2B-3C]\r\nIPADDR=172.16.17.5\r\n"
                        "[00-01-05-00-00-02]\r\nIPADDR=none\r\n");
    const std::string l_strHead = "DHCP server file: c:\\Program Files\\DHCP\\DhcpSrv.ini\n"
                                  "devices:\n";
    // Device 2 gives neither manufacturer, functionality, profile nor regular address, so this
    // part shows how each missing value is printed.
    const std::string l_strSecond = "  2  00-01-05-00-00-02  -\n"
                                    "     10.10.10.1/255.255.255.0 (own), not reachable\n"
                                    "     functionality unknown, profile -, regular address -\n"
                                    "     DHCP file: IPADDR none (not an address)\n";
    auto l_run = Net(l_machine, {"devices"});
    EXPECT_EQ(l_run.nExit, 0);
    EXPECT_EQ(l_run.strOut, l_strHead +
                                "  1  00-01-05-1A-2B-3C  Beckhoff\n"
                                "     172.16.17.200/255.255.255.0 (own), reachable\n"
                                "     functionality VPX, profile VPX Camera, regular address "
                                "172.16.17.5\n"
                                "     DHCP file: IPADDR 172.16.17.5\n" +
                                l_strSecond);

    EXPECT_EQ(qvtest::RunTool({"boot", l_machine.Root()}).nExit, 0);
    // After the boot device 1 has the address from its section, marked (lease) where it said (own)
    // before.
    EXPECT_NE(Net(l_machine, {"devices"})
                  .strOut.find("     172.16.17.5/255.255.255.0 (lease), reachable\n"),
              std::string::npos);
    EXPECT_EQ(Net(l_machine, {"devices", "extra"}).nExit, 2);
}
