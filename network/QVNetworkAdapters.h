#pragma once
// The network adapters of one machine configuration. The static part answers from the network
// plan (NetworkPlan.h) and takes address texts apart; it needs no set.

#include "network/NetworkPlan.h"

#include <cstdint>
#include <string>

class QVNetworkAdapters {
public:
    // The network name and the functional key of a function; empty for 0 and above 7.
    static std::wstring GetFunctionNetworkName(cfg::AdapterFunction p_nFunction);
    static std::wstring GetFunctionKey(cfg::AdapterFunction p_nFunction);

    // The text after the last "." as written, "0" when it is not a number other than 0; empty
    // for an empty address or one without ".".
    static std::wstring GetLastOctet(const std::wstring& p_strAddress);
    // Part p_nIndex (0 to 3; above 3 counts as 3) by the same rule; a part the address does
    // not have is "0". Empty for an empty address or one without ".".
    static std::wstring GetOctet(const std::wstring& p_strAddress, std::uint32_t p_nIndex);

    // An address that may go to the registry: exactly four parts of one to three digits, each
    // 0 to 255, and not 0.0.0.0.
    static bool IsUsableIpAddress(const std::wstring& p_strAddress);
    // The address that stands in for a function's missing or unusable one. Functions 1 and 3
    // end in the station number p_strTcpIp when it reads as 1 to 254, else in 1; empty for 0
    // and above 7.
    static std::wstring GetFallbackIpAddress(cfg::AdapterFunction p_nFunction,
                                             const std::wstring& p_strTcpIp);
};
