#pragma once
// One network adapter's settings, and the function (NetworkPlan.h) it serves. A plain value.
//
// In a Computer.ini-format file a record is the keys of [CD1_Setup] with n = index + 1:
//   NetworkDescription<n>  NetworkName<n>  IpAddress<n>  SubnetMask<n>  DefaultGateway<n>
//   NameServer<n>  Service<n> (written only)  EnableDHCP<n> ("1" or "0")
// beside TcpIp, the station number, and the functional keys of the plan, which name the
// driver description serving each function. A file without any NetworkDescription<n> (one
// written from a Computer.txt) stands for the plan itself.
//
// A record is valid when it was recognised as serving one of the seven functions: read with one
// of their network names (with case), built from the plan or from a Computer.txt.

#include "network/NetworkPlan.h"

#include <cstdint>
#include <string>

namespace cfg {

class NetworkData {
public:
    static constexpr std::uint32_t kMaxRecords = 10;

    // Record index p_nIndex (0 to 9) of [CD1_Setup]. A record without description is invalid
    // with DHCP on; without address, function 1 takes 150.150.98.<TCPIP> and any other DHCP.
    void ReadFromIni(std::uint32_t p_nIndex, const std::wstring& p_strIni);
    // The record's keys, then its functional key (the description) while the file's
    // TWinCATAdapter is empty or missing, so that a file that names its adapters keeps them.
    // False, logged with the Win32 code, at the first key that could not be written.
    bool WriteToIni(std::uint32_t p_nIndex, const std::wstring& p_strIni) const;
    // True when the file has no NetworkDescription<n> (1 to 10) at all; the description becomes
    // NetworkDescription1.
    bool HasNoDescription(const std::wstring& p_strIni);
    // The plan's record for index 0 to 6 (functions 1, 3, 2, 4, 5, 6, 7 in that order): address,
    // mask, DHCP (function 1 keeps its flag), function and network name, valid. Indexes from 7
    // are left as they are.
    void HandleNoDescription(std::uint32_t p_nIndex, const std::wstring& p_strIni);
    // Record 0 (function 1) or 1 (function 3) from the station number of a Computer.txt, while
    // the index is not above its network count; invalid otherwise or when the file is unread.
    void FromComputerTxt(std::uint32_t p_nIndex, const std::wstring& p_strComputerTxt);
    // Function 0; description, network name, address, service name and title empty; invalid.
    // Mask, gateway, DHCP flag and name server stay.
    void Reset();

    // A static address: DHCP off, and an empty mask becomes 255.255.255.0.
    void SetTcpIpAddress(const std::wstring& p_strAddress);

    const std::wstring& GetTcpIpAddress() const { return m_strTcpIpAddress; }
    const std::wstring& GetSubnetMask() const { return m_strSubnetMask; }
    const std::wstring& GetDefaultGateway() const { return m_strDefaultGateway; }
    const std::wstring& GetNetworkName() const { return m_strNetworkName; }
    const std::wstring& GetTitle() const { return m_strTitle; }
    const std::wstring& GetDescription() const { return m_strDescription; }
    const std::wstring& GetServiceName() const { return m_strServiceName; }
    AdapterFunction GetId() const { return m_nId; }
    std::uint32_t GetEnableDHCP() const { return m_nEnableDHCP; }
    const std::wstring& GetNameServer() const { return m_strNameServer; }
    bool IsValid() const { return m_bValid; }

    void SetSubnetMask(const std::wstring& p_str) { m_strSubnetMask = p_str; }
    // Several gateways are separated by single blanks.
    void SetDefaultGateway(const std::wstring& p_str) { m_strDefaultGateway = p_str; }
    void SetNetworkName(const std::wstring& p_str) { m_strNetworkName = p_str; }
    void SetTitle(const std::wstring& p_str) { m_strTitle = p_str; }
    void SetDescription(const std::wstring& p_str) { m_strDescription = p_str; }
    void SetServiceName(const std::wstring& p_str) { m_strServiceName = p_str; }
    void SetId(AdapterFunction p_nFunction) { m_nId = p_nFunction; }
    void SetEnableDHCP(std::uint32_t p_nFlag) { m_nEnableDHCP = p_nFlag; }
    void SetNameServer(const std::wstring& p_str) { m_strNameServer = p_str; }

    // [CD1_Setup] TCPIP of the file, "1" when missing; at most 9 characters.
    static std::wstring ReadTcpIp(const std::wstring& p_strIni);

private:
    std::wstring m_strTcpIpAddress;
    std::wstring m_strSubnetMask;
    std::wstring m_strDefaultGateway;
    std::wstring m_strNetworkName;
    std::wstring m_strTitle;
    std::wstring m_strDescription;
    std::wstring m_strServiceName;
    AdapterFunction m_nId = kNoAdapterFunction;
    std::uint32_t m_nEnableDHCP = 0;
    std::wstring m_strNameServer;
    bool m_bValid = false;
};

} // namespace cfg
