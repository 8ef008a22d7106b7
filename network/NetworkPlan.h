#pragma once
// The network plan of a packaging-machine PC: the seven adapter functions, each with the
// network name its adapter carries, the [CD1_Setup] key that names the adapter's driver, and
// the address it gets when the file names no adapters or its own address is unusable.
//
//   1 "TWinCAT Access"    TWinCATAdapter       150.150.98.<station>  255.255.0.0    DHCP kept
//   2 "Component Access"  ComponentAdapter     172.16.17.1           255.255.255.0  off
//   3 "Factory Network"   FactoryAdapter       150.151.98.<station>  255.255.0.0    on
//   4 "EtherCAT_IO"       EtherCat_IO_Adapter  192.168.63.1          255.255.255.0  off
//   5 "EtherCAT1"         EtherCATAdapter1     192.168.63.1          255.255.255.0  off
//   6 "EtherCAT2"         EtherCATAdapter2     192.168.64.1          255.255.255.0  off
//   7 "EtherCAT3"         EtherCATAdapter3     192.168.65.1          255.255.255.0  off
//
// Function 0 is "no function". The keys are spelt as the machines' files have them.

#include <cstdint>
#include <string>

namespace cfg {

using AdapterFunction = std::uint32_t;
constexpr AdapterFunction kNoAdapterFunction = 0;
constexpr AdapterFunction kAdapterFunctionCount = 7;

struct AdapterPlanRow {
    enum class Dhcp { Kept, Off, On };

    AdapterFunction nFunction;
    const wchar_t* pszNetworkName;
    const wchar_t* pszFunctionalKey;
    // With bStationHost the network part only: the station number (the TcpIp text) follows.
    const wchar_t* pszAddress;
    bool bStationHost;
    const wchar_t* pszSubnetMask;
    Dhcp dhcp;
};

// The row of functions 1 to 7; null for any other number.
const AdapterPlanRow* FindAdapterPlanRow(AdapterFunction p_nFunction);
// The function whose network name is exactly this text (with case); 0 for none.
AdapterFunction FunctionOfNetworkName(const std::wstring& p_strNetworkName);
// The function of a saved record that no functional key names: by its network name when it has
// both a description and a name, else by the beginning of its address ("150.150." and
// "172.30.98." are 1, "172.16.17.1" is 2, "150.151." is 3); 0 when neither tells.
AdapterFunction RecogniseSavedFunction(const std::wstring& p_strDescription,
                                       const std::wstring& p_strNetworkName,
                                       const std::wstring& p_strIpAddress);

} // namespace cfg
