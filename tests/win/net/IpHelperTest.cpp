// The IP Helper calls over machine.ini's adapters: the adapter list and the interface table as
// Windows lays them out, added addresses and when they answer, and what a boot takes from the
// registry.

#include "win/net/IpHelper.h"

#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/machine/Boot.h"
#include "win/net/Adapters.h"
#include "win/net/AddressMap.h"
#include "win/net/NetworkState.h"
#include "win/net/Winsock.h"
#include "win/registry/Registry.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace win;

namespace {

// Adapter 1 lists its interface index in hex, out of order; its description has a character
// beyond ASCII; adapter 3 has no address.
const char* const kAdapters = "[Adapter 1]\n"
                              "Name={A1}\n"
                              "Description=Carte r\xC3\xA9seau Intel\n"
                              "MAC=00-0C-29-3A-11-01\n"
                              "Index=0x10003\n"
                              "IfSuffix=\" - Packet Scheduler Miniport\"\n"
                              "Address=150.150.98.12\n"
                              "Mask=255.255.0.0\n"
                              "Gateway=150.150.98.254 150.150.98.253, 150.150.98.252\n"
                              "Connection=TWinCAT Access\n"
                              "[Adapter 2]\n"
                              "Name={A2}\n"
                              "Description=Realtek RTL8139\n"
                              "Index=2\n"
                              "Dhcp=1\n"
                              "DhcpAddress=10.3.0.17\n"
                              "[Adapter 3]\n"
                              "Name={A3}\n"
                              "Description=Broadcom NetXtreme\n";

// Creates the key if needed and opens it otherwise. A failed write is only an EXPECT, so the key
// is closed in that case too.
void PutValue(const std::wstring& p_strKey, const wchar_t* p_pszName, DWORD p_dwType,
              const void* p_pData, size_t p_nSize) {
    HKEY l_hKey = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, p_strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &l_hKey, nullptr),
              0);
    EXPECT_EQ(RegSetValueEx(l_hKey, p_pszName, 0, p_dwType, static_cast<const BYTE*>(p_pData),
                            static_cast<DWORD>(p_nSize)),
              0);
    RegCloseKey(l_hKey);
}

// Each string ends in a null and one more null ends the list: "a" and "bc" become 6 characters.
// The registry takes the size in bytes, both terminators included.
void PutStrings(const std::wstring& p_strKey, const wchar_t* p_pszName,
                const std::vector<std::wstring>& p_strings) {
    std::wstring l_data;
    for (const auto& l_str : p_strings) l_data += l_str + L'\0';
    l_data += L'\0';
    PutValue(p_strKey, p_pszName, REG_MULTI_SZ, l_data.data(), l_data.size() * sizeof(wchar_t));
}

void PutDword(const std::wstring& p_strKey, const wchar_t* p_pszName, DWORD p_dw) {
    PutValue(p_strKey, p_pszName, REG_DWORD, &p_dw, sizeof p_dw);
}

// A missing key, a missing value or one too long for the buffer all give an empty list, so a
// comparison with the expected strings fails.
std::vector<std::wstring> ReadStrings(const std::wstring& p_strKey, const wchar_t* p_pszName) {
    HKEY l_hKey = nullptr;
    std::vector<std::wstring> l_out;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, p_strKey.c_str(), 0, KEY_READ, &l_hKey)) return l_out;
    wchar_t l_sz[512] = {};
    DWORD l_dwType = 0, l_cb = sizeof l_sz - sizeof(wchar_t);
    // The walk steps over each string and its null and stops at the empty string that ends the
    // list.
    if (RegQueryValueEx(l_hKey, p_pszName, nullptr, &l_dwType, reinterpret_cast<BYTE*>(l_sz),
                        &l_cb) == 0)
        for (const wchar_t* l_p = l_sz; *l_p; l_p += std::wcslen(l_p) + 1) l_out.push_back(l_p);
    RegCloseKey(l_hKey);
    return l_out;
}

// Asks for the size with no buffer, then fills one of that size. The records are linked by
// pointers into this buffer, so the caller must keep the vector as long as it follows Next;
// returning it leaves the storage where it is.
std::vector<BYTE> AdapterBuffer() {
    ULONG l_nSize = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, &l_nSize), ERROR_BUFFER_OVERFLOW);
    std::vector<BYTE> l_buffer(l_nSize);
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(l_buffer.data()), &l_nSize), 0u);
    return l_buffer;
}

// "address/mask" of each entry of a list.
std::vector<std::string> Entries(const IP_ADDR_STRING& p_head) {
    std::vector<std::string> l_out;
    for (const IP_ADDR_STRING* l_p = &p_head; l_p; l_p = l_p->Next)
        l_out.push_back(std::string(l_p->IpAddress.String) + "/" + l_p->IpMask.String);
    return l_out;
}

// The PC's own addresses, as the echo and the sockets see them.
std::vector<std::wstring> Answering() {
    // Order counts in the comparisons: the addresses of the boot come first, in adapter order,
    // then the added ones.
    std::vector<std::wstring> l_out;
    for (net::Ipv4 l_a : net::AnsweringAddresses()) l_out.push_back(net::FormatIpv4(l_a));
    return l_out;
}

// The result is in network byte order, the form AddIPAddress takes.
ULONG Address(const char* p_psz) {
    return inet_addr(p_psz);
}

} // namespace

TEST(IpHelper, AdapterListAnswersAsWindows) {
    qvtest::TestMachine l_machine(kAdapters);
    ULONG l_nSize = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetAdaptersInfo(nullptr, &l_nSize), ERROR_BUFFER_OVERFLOW);
    // Three records, plus two entries for adapter 1's second and third gateway; the first entry of
    // a list lies within the record itself.
    EXPECT_GE(l_nSize, 3 * sizeof(IP_ADAPTER_INFO) + 2 * sizeof(IP_ADDR_STRING));
    // One byte too few must fail like no buffer at all, and the needed size must be written back
    // over the short one.
    std::vector<BYTE> l_short(l_nSize - 1);
    ULONG l_nShort = l_nSize - 1;
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(l_short.data()), &l_nShort),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(l_nShort, l_nSize);

    // A machine without adapters gives an error of its own even when only the size is asked for,
    // not a size of 0.
    l_machine.Reconfigure("");
    EXPECT_EQ(GetAdaptersInfo(nullptr, &l_nSize), ERROR_NO_DATA);
    l_machine.Reconfigure(kAdapters + std::string("[Network]\nAdaptersInfo=unsupported\n"));
    EXPECT_EQ(GetAdaptersInfo(nullptr, &l_nSize), ERROR_NOT_SUPPORTED);
}

TEST(IpHelper, AdapterRecordsCarryTheBootSettingsAndTheAddedAddresses) {
    qvtest::TestMachine l_machine(kAdapters);
    ULONG l_nContext = 0, l_nInstance = 0;
    // The index 0x10003 is adapter 1's, so the new address must turn up in the first record.
    ASSERT_EQ(AddIPAddress(Address("172.16.17.254"), Address("255.255.255.0"), 0x10003, &l_nContext,
                           &l_nInstance),
              0u);

    std::vector<BYTE> l_buffer = AdapterBuffer();
    const auto* l_p = reinterpret_cast<const IP_ADAPTER_INFO*>(l_buffer.data());
    ASSERT_NE(l_p, nullptr);
    EXPECT_STREQ(l_p->AdapterName, "{A1}");
    // The UTF-8 bytes C3 A9 of machine.ini become the single ANSI byte E9.
    EXPECT_STREQ(l_p->Description, "Carte r\xE9seau Intel"); // ANSI, without the suffix
    ASSERT_EQ(l_p->AddressLength, 6u);
    EXPECT_EQ(std::vector<BYTE>(l_p->Address, l_p->Address + 6),
              (std::vector<BYTE>{0x00, 0x0C, 0x29, 0x3A, 0x11, 0x01}));
    EXPECT_EQ(l_p->Index, 0x10003u);
    EXPECT_EQ(l_p->Type, MIB_IF_TYPE_ETHERNET);
    EXPECT_EQ(l_p->DhcpEnabled, 0u);
    EXPECT_EQ(
        Entries(l_p->IpAddressList),
        (std::vector<std::string>{"150.150.98.12/255.255.0.0", "172.16.17.254/255.255.255.0"}));
    // The context given by AddIPAddress is also found in the list, so a caller can take from there
    // what DeleteIPAddress needs.
    EXPECT_EQ(l_p->IpAddressList.Next->Context, l_nContext);
    EXPECT_EQ(Entries(l_p->GatewayList).size(), 3u);
    // Spaces and commas, alone or together, part the gateways, and they keep their order.
    EXPECT_STREQ(l_p->GatewayList.Next->Next->IpAddress.String, "150.150.98.252");

    l_p = l_p->Next;
    ASSERT_NE(l_p, nullptr);
    EXPECT_STREQ(l_p->AdapterName, "{A2}");
    EXPECT_EQ(l_p->DhcpEnabled, 1u);
    // The lease comes without a mask in machine.ini and gets 255.255.255.0.
    EXPECT_EQ(Entries(l_p->IpAddressList), (std::vector<std::string>{"10.3.0.17/255.255.255.0"}));
    EXPECT_EQ(Entries(l_p->GatewayList), (std::vector<std::string>{"0.0.0.0/0.0.0.0"}));

    l_p = l_p->Next;
    ASSERT_NE(l_p, nullptr);
    EXPECT_EQ(l_p->Index, 4u);        // n + 1
    // Adapter 3 has no MAC line. A first byte of 02 marks a locally administered hardware address.
    EXPECT_EQ(l_p->Address[0], 0x02); // an address of its own
    EXPECT_EQ(Entries(l_p->IpAddressList), (std::vector<std::string>{"0.0.0.0/0.0.0.0"}));
    EXPECT_EQ(l_p->Next, nullptr);
}

TEST(IpHelper, InterfaceTableHasTheLoopbackAndTheSuffixedDescriptions) {
    qvtest::TestMachine l_machine(kAdapters);
    ULONG l_nSize = 0;
    EXPECT_EQ(GetIfTable(nullptr, nullptr, FALSE), ERROR_INVALID_PARAMETER);
    // The size query fails with another code here than in GetAdaptersInfo, so callers cannot share
    // one check for both.
    ASSERT_EQ(GetIfTable(nullptr, &l_nSize, FALSE), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> l_buffer(l_nSize);
    auto* l_pTable = reinterpret_cast<MIB_IFTABLE*>(l_buffer.data());
    // TRUE runs last on purpose: the checks after the loop read the table it leaves, sorted by
    // index, in which adapter 1 with 0x10003 is row 3.
    for (BOOL l_bOrder : {FALSE, TRUE}) {
        ASSERT_EQ(GetIfTable(l_pTable, &l_nSize, l_bOrder), 0u);
        // Three adapters and the loopback, which has index 1 and comes first in either order.
        ASSERT_EQ(l_pTable->dwNumEntries, 4u);
        std::vector<DWORD> l_indexes;
        for (DWORD l_i = 0; l_i < 4; ++l_i) l_indexes.push_back(l_pTable->table[l_i].dwIndex);
        EXPECT_EQ(l_indexes, l_bOrder ? (std::vector<DWORD>{1, 2, 4, 0x10003})
                                      : (std::vector<DWORD>{1, 0x10003, 2, 4}));
    }
    EXPECT_EQ(l_pTable->table[0].dwType, MIB_IF_TYPE_LOOPBACK);
    const MIB_IFROW& l_row = l_pTable->table[3];
    const std::string l_strDescr = "Carte r\xE9seau Intel - Packet Scheduler Miniport";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l_row.bDescr)), l_strDescr);
    // The length counts the terminating null.
    EXPECT_EQ(l_row.dwDescrLen, l_strDescr.size() + 1);
    EXPECT_EQ(l_row.bPhysAddr[5], 0x01);
}

TEST(IpHelper, AddedAddressesAnswerAfterTheirSettleUntilTheNextBoot) {
    auto l_pClock = std::make_shared<FakeClock>();
    // The fake clock is in place before the machine exists, so the settle times are measured on it
    // from the start.
    auto l_pOld = SetClock(l_pClock);
    qvtest::TestMachine l_machine(kAdapters + std::string("[Network]\nAddressSettleMs=3000\n"
                                                          "[Ping]\n172.16.5.9=answer 2\n"));
    ULONG l_nContext = 0, l_nInstance = 0;
    struct Case {
        const char* address;
        DWORD index;
        DWORD result;
    };
    // The order matters: the second case is a duplicate only because the first succeeded, and the
    // last one leaves in l_nContext the context that is deleted further down.
    const Case l_cases[] = {
        {"172.16.17.254", 2, 0},
        {"172.16.17.254", 4, ERROR_DUP_DOMAINNAME}, // added already
        {"150.150.98.12", 2, ERROR_DUP_DOMAINNAME}, // the registry's, on another adapter
        {"172.16.17.253", 9, ERROR_DEV_NOT_EXIST},  // no such interface
        {"172.16.17.253", 1, ERROR_DEV_NOT_EXIST},  // the loopback takes none
        {"0.0.0.0", 2, ERROR_INVALID_PARAMETER},
        {"172.16.5.9", 4, 0}, // a device has it
    };
    for (const auto& c : l_cases)
        EXPECT_EQ(AddIPAddress(Address(c.address), Address("255.255.255.0"), c.index, &l_nContext,
                               &l_nInstance),
                  c.result)
            << c.address << " on " << c.index;
    // Both result pointers are required, even for an address and an interface that would do.
    EXPECT_EQ(
        AddIPAddress(Address("172.16.17.253"), Address("255.255.255.0"), 2, nullptr, &l_nInstance),
        ERROR_INVALID_PARAMETER);

    // What the boot gave: adapter 1's fixed address and adapter 2's lease. Nothing added may
    // answer yet, as the clock has not moved.
    const std::vector<std::wstring> l_booted{L"150.150.98.12", L"10.3.0.17"};
    EXPECT_EQ(Answering(), l_booted);
    // One millisecond short of the 3000 of AddressSettleMs; the next step reaches it exactly, and
    // that is enough.
    l_pClock->Advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(Answering(), l_booted);
    l_pClock->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Answering(),
              (std::vector<std::wstring>{L"150.150.98.12", L"10.3.0.17", L"172.16.17.254"}));

    // The device's address is added, never the PC's; removed by its context, once.
    EXPECT_EQ(DeleteIPAddress(l_nContext), 0u);
    EXPECT_EQ(DeleteIPAddress(l_nContext), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(net::LiveAddresses().size(), 3u);

    // Added addresses are not kept in the registry, so a boot drops them.
    EXPECT_EQ(machine::Boot(), 0u);
    EXPECT_EQ(Answering(), l_booted);

    // Only an administrator changes an adapter's addresses.
    l_machine.Reconfigure(kAdapters + std::string("[Machine]\nFilteredToken=1\n"));
    EXPECT_EQ(AddIPAddress(Address("172.16.17.254"), Address("255.255.255.0"), 2, &l_nContext,
                           &l_nInstance),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(Answering(), l_booted);
    // The clock is shared by the whole process, so the earlier one is put back for the tests that
    // follow.
    SetClock(l_pOld);
}

TEST(IpHelper, ABootTakesTheRegistrysAddressesAndLeavesTheUnusableOnes) {
    qvtest::TestMachine l_machine(kAdapters);
    const std::vector<std::wstring> l_first{L"150.150.98.12", L"10.3.0.17"};
    EXPECT_EQ(Answering(), l_first); // the machine's first use of its network is its first boot
    // What machine.ini gave the registry, where Windows keeps it.
    EXPECT_EQ(ReadStrings(net::AdapterTcpipKey(L"{A1}"), L"DefaultGateway"),
              (std::vector<std::wstring>{L"150.150.98.254", L"150.150.98.253", L"150.150.98.252"}));
    EXPECT_EQ(ReadStrings(net::InterfaceKey(L"{A2}"), L"IPAddress"),
              (std::vector<std::wstring>{L"0.0.0.0"}));
    EXPECT_EQ(ReadStrings(net::ConnectionKey(L"{A1}"), L"Name"),
              (std::vector<std::wstring>{L"TWinCAT Access"}));
    // The title begins with the card's number in brackets, the same number that forms its key.
    EXPECT_EQ(ReadStrings(net::NetworkCardKey(3), L"Title"),
              (std::vector<std::wstring>{L"[3] Broadcom NetXtreme"}));

    // Changed settings wait for the boot; the registry keeps them when machine.ini is read again.
    const std::wstring l_strA1 = net::InterfaceKey(L"{A1}");
    PutStrings(l_strA1, L"IPAddress", {L"150.150.98.40", L"garbage", L"150.150.98.41"});
    PutStrings(l_strA1, L"SubnetMask", {L"255.255.0.0", L"255.255.0.0", L"255.255.255.0"});
    PutStrings(l_strA1, L"DefaultGateway", {L"999.1.1.1"});
    // With DHCP off, adapter 2 depends on its fixed address, and a string of 100000 digits is
    // none. It ends up without an address, and the boot still succeeds.
    PutDword(net::InterfaceKey(L"{A2}"), L"EnableDHCP", 0);
    PutStrings(net::InterfaceKey(L"{A2}"), L"IPAddress", {std::wstring(100000, L'9')});
    PutDword(net::InterfaceKey(L"{A3}"), L"IPAddress", 7); // of the wrong type
    // Reading the same text again must not write its settings over those just stored; the boot
    // below would otherwise bring back 150.150.98.12.
    l_machine.Reconfigure(kAdapters);
    EXPECT_EQ(Answering(), l_first);

    ASSERT_EQ(machine::Boot(), 0u);
    EXPECT_EQ(Answering(), (std::vector<std::wstring>{L"150.150.98.40", L"150.150.98.41"}));
    std::vector<BYTE> l_buffer = AdapterBuffer();
    const auto* l_p = reinterpret_cast<const IP_ADAPTER_INFO*>(l_buffer.data());
    EXPECT_EQ(
        Entries(l_p->IpAddressList),
        (std::vector<std::string>{"150.150.98.40/255.255.0.0", "150.150.98.41/255.255.255.0"}));
    EXPECT_EQ(Entries(l_p->GatewayList), (std::vector<std::string>{"0.0.0.0/0.0.0.0"}));
    // The record of adapter 2 follows the registry's EnableDHCP, although machine.ini still says
    // Dhcp=1.
    EXPECT_EQ(l_p->Next->DhcpEnabled, 0u);
}
