// An adapter's TCP/IP values of any type and bytes, as a restored registry hive can leave them,
// taken by a boot and by the live scan of the adapter set. The input is the values' data in
// turn, separated by newlines; the first byte of each part picks its type. What must hold: the
// one adapter is scanned, its record holds an address and a mask that are empty, 0.0.0.0 or
// usable, gateways that are usable, and the boot takes only addresses that are dotted IPv4.

#include "foundation/registry/QVRegistryPool.h"
#include "fuzz/support/FuzzMachine.h"
#include "network/QVNetworkAdapters.h"
#include "win/Windows.h"
#include "win/machine/Boot.h"
#include "win/net/AddressMap.h"
#include "win/net/NetworkState.h"

#include <sstream>
#include <string>
#include <vector>

using namespace win;

namespace {

const char* const kAdapter = "[Adapter 1]\n"
                             "Name={F1}\n"
                             "Description=Fuzz adapter\n"
                             "Address=150.150.98.12\n"
                             "Mask=255.255.0.0\n";
const std::wstring kComputerIni = L"C:\\Computer.ini";
const wchar_t* const kTcpip = L"SYSTEM\\CurrentControlSet\\Services\\{F1}\\Parameters\\Tcpip";
const wchar_t* const kInterface =
    L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{F1}";

struct Value {
    const wchar_t* pszKey;
    const wchar_t* pszName;
};
const Value kValues[] = {
    {kTcpip, L"IPAddress"},      {kTcpip, L"SubnetMask"},     {kTcpip, L"DefaultGateway"},
    {kInterface, L"IPAddress"},  {kInterface, L"SubnetMask"}, {kInterface, L"EnableDHCP"},
    {kInterface, L"NameServer"},
};
const DWORD kTypes[] = {REG_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY, REG_EXPAND_SZ};

void Put(const Value& p_value, const std::string& p_strPart) {
    HKEY l_hKey = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, p_value.pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &l_hKey, nullptr))
        return;
    if (p_strPart.empty()) {
        RegDeleteValue(l_hKey, p_value.pszName);
    } else {
        const DWORD l_dwType = kTypes[static_cast<unsigned char>(p_strPart[0]) % 5];
        RegSetValueEx(l_hKey, p_value.pszName, 0, l_dwType,
                      reinterpret_cast<const BYTE*>(p_strPart.data() + 1),
                      static_cast<DWORD>(p_strPart.size() - 1));
    }
    RegCloseKey(l_hKey);
}

bool IsAddressOrNone(const std::wstring& p_str) {
    return p_str.empty() || p_str == L"0.0.0.0" || QVNetworkAdapters::IsUsableIpAddress(p_str);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvfuzz::Machine(kAdapter);
    std::istringstream l_in(qvfuzz::Bytes(p_pData, p_nSize));
    for (const Value& l_value : kValues) {
        std::string l_strPart;
        std::getline(l_in, l_strPart);
        Put(l_value, l_strPart);
    }

    QVFUZZ_CHECK(machine::Boot() == 0, "the boot failed");
    for (const auto& l_live : net::LiveAddresses()) {
        net::Ipv4 l_address = 0;
        QVFUZZ_CHECK(net::ParseIpv4(l_live.strAddress, l_address) && l_address != 0 &&
                         net::ParseIpv4(l_live.strMask, l_address),
                     "the boot took an address that is none");
    }
    for (const auto& l_state : net::AdapterStates())
        for (const auto& l_strGateway : l_state.gateways) {
            net::Ipv4 l_address = 0;
            QVFUZZ_CHECK(net::ParseIpv4(l_strGateway, l_address),
                         "the boot took a gateway that is none");
        }

    QVNetworkAdapters l_set(&kComputerIni, QVRegistryPool::Instance());
    QVFUZZ_CHECK(l_set.ScanRegistry() && l_set.GetNetworkCount() == 1, "the adapter was lost");
    const cfg::NetworkData& l_record = l_set.GetNetworkData(0);
    QVFUZZ_CHECK(IsAddressOrNone(l_record.GetTcpIpAddress()) &&
                     IsAddressOrNone(l_record.GetSubnetMask()),
                 "an address that is none reached the record");
    std::wistringstream l_gateways(l_record.GetDefaultGateway());
    for (std::wstring l_str; l_gateways >> l_str;)
        QVFUZZ_CHECK(QVNetworkAdapters::IsUsableIpAddress(l_str), "a gateway that is none");
    QVFUZZ_CHECK(QVNetworkAdapters::IsUsableIpAddress(l_set.GetIpAddress(1)),
                 "the function's address is none");
    return 0;
}
