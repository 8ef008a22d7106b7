#pragma once
// The network adapters of one machine configuration: up to ten adapter records
// (cfg::NetworkData), each serving one of the seven adapter functions (NetworkPlan.h).
//
// A set is filled one of three ways: from the running PC (ScanRegistry: the IP Helper adapter
// list and the TCP/IP settings in the registry, functions assigned through the functional keys
// of the set's Computer.ini), from the [CD1_Setup] keys of a Computer.ini-format file
// (ScanComputerIni) or from a Computer.txt (ScanComputerTxt). It answers per function, writes
// its records back (WriteComputerIni) and one function's settings into the registry
// (WriteSetOfNetworkData). A restore applies a saved set to the live adapters by function
// (WriteRegistry, through IntelliCopy on a fresh live set). AddIpAddress gives the adapter of a
// function a temporary address until the next boot, so that a device in another subnet can be
// reached.
//
// Every operation visits the slots 0 to GetNetworkCount() - 1 in order; a live scan fills them
// without gaps, a Computer.ini's records keep their index, with invalid ones (function 0)
// between valid ones.
//
// Registry values of an adapter with service name <svc>, under HKEY_LOCAL_MACHINE:
//   SYSTEM\CurrentControlSet\Services\<svc>\Parameters\Tcpip    IPAddress, SubnetMask,
//       DefaultGateway (REG_MULTI_SZ, one string each, a gateway each), EnableDHCP (REG_DWORD)
//   SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\<svc>   the same, and
//       NameServer (REG_SZ; read from the global ...\Tcpip\Parameters when the interface has none)
//   SYSTEM\CurrentControlSet\Control\Network\...\<svc>\Connection   Name, the network name
//   SOFTWARE\Microsoft\Windows NT\CurrentVersion\NetworkCards\<n>   the older card list
//
// Used from the user-interface thread only; AddIpAddress pumps its messages while it waits.

#include "network/NetworkData.h"
#include "network/NetworkPlan.h"

#include "win/core/Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QVRegistryPool;

class QVNetworkAdapters {
public:
    static constexpr std::uint32_t kMaxAdapters = cfg::NetworkData::kMaxRecords;

    // An empty set. The creator keeps the Computer.ini path alive for the set's life.
    QVNetworkAdapters(const std::wstring* p_pstrComputerIni, QVRegistryPool& p_pool);
    virtual ~QVNetworkAdapters();

    // The live scan, then the functions: every record starts from none, then AssignFunctions
    // with the set's own Computer.ini. False, with no record in use, when no adapter was found.
    bool ScanRegistry();
    // The records of [CD1_Setup], each in the slot of its index; the range ends after the last
    // valid one. TcpIp becomes the last octet of the last valid function-1 address. When any
    // record is invalid, AssignFunctions with the file. Always true.
    bool ScanComputerIni(const std::wstring& p_strIni);
    // Records 0 and 1 from the station number; each valid one is counted (on top of what the set
    // counted before). True when any record is in use.
    bool ScanComputerTxt(const std::wstring& p_strComputerTxt);
    // No record in use and no station number, as a new set: for a set filled afresh.
    void Clear();
    // [CD1_Setup] TcpIp, then every record in use; false, logged, at the first failed write.
    bool WriteComputerIni(const std::wstring& p_strIni) const;

    // The first address of a record of the function that passes IsUsableIpAddress, else the
    // function's fallback address with the set's TcpIp.
    std::wstring GetIpAddress(cfg::AdapterFunction p_nFunction) const;
    // The first non-empty mask of a record of the function; none: "255.255.255.0".
    std::wstring GetSubnetMask(cfg::AdapterFunction p_nFunction) const;
    // The network name of the first record of the function, its description when the name is
    // empty; empty when no record has the function.
    std::wstring GetNetworkName(cfg::AdapterFunction p_nFunction) const;
    // The DHCP flag of the first record of the function; false when none.
    bool IsDhcpEnabled(cfg::AdapterFunction p_nFunction) const;
    // Whether a record serves the function (GetIpAddress gives a stand-in otherwise).
    bool HasFunction(cfg::AdapterFunction p_nFunction) const {
        return FindFunction(p_nFunction) != nullptr;
    }
    std::uint32_t GetNetworkCount() const { return m_nNetworkCount; }
    const cfg::NetworkData& GetNetworkData(std::uint32_t p_nSlot) const {
        return m_NetworkData.at(p_nSlot);
    }
    const std::wstring& GetTcpIp() const { return m_strTcpIp; }

    // A static address for the function's first record, then WriteSetOfNetworkData. False for
    // an empty address or a function no record has.
    bool SetIpAddress(cfg::AdapterFunction p_nFunction, const std::wstring& p_strAddress);
    // Writes the function's first record to the registry: with DHCP off the address
    // (GetIpAddress), one string per gateway and the mask (GetSubnetMask) into the adapter's key
    // and its interface key, then always EnableDHCP; the name server into the interface key; the
    // network name into its connection key. False when no record has the function, its record
    // has no service name (one read from a file) or a write failed (each failure logged with its
    // key and code).
    bool WriteSetOfNetworkData(cfg::AdapterFunction p_dwCardId);
    // On a fresh live set: every live record takes the saved set's address for its function
    // (the fallback address and the plan's mask when the saved set lacks the function, DHCP off),
    // then the settings of the saved set's first record of that function, keeping its own
    // description and service name.
    void IntelliCopy(const QVNetworkAdapters& p_OtherAdapter);
    // On a saved set: a fresh live set of the PC takes it (IntelliCopy) and writes functions 1 to
    // 7. False when a write failed or a function of the saved set found no live adapter; a
    // function neither side has is no failure. The saved set is not changed.
    bool WriteRegistry() const;
    // Adds the address with mask 255.255.255.0 to the live adapter of the function, which the
    // IP Helper adapter list names by the record's service name, and pings it until it answers
    // (up to ten times, a second apart, pumping messages). An address the PC already has counts
    // as added. False, logged, when no record has the function, its adapter is not found or the
    // add failed; no ping follows then. *p_pnContext gets the NTE context of an address this call
    // added (for DeleteIPAddress), else 0.
    bool AddIpAddress(const std::wstring& p_strAddress, cfg::AdapterFunction p_nFunction,
                      win::ULONG* p_pnContext = nullptr);

    // The live scan proper: fills the records from slot 0; the number filled (0 on failure).
    std::uint32_t ScanRegistryNetworkAdapters();
    // Gives the records in use the functions the ini's functional keys name (QVNetworkAssignment).
    // A record that gets none keeps the one it had.
    void AssignFunctions(const std::wstring& p_strIni);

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

private:
    // The first record in use that has the function; null when none.
    const cfg::NetworkData* FindFunction(cfg::AdapterFunction p_nFunction) const;
    cfg::NetworkData* FindFunction(cfg::AdapterFunction p_nFunction);
    // The two halves of the live scan.
    std::uint32_t ScanAdapterList(const std::vector<win::BYTE>& p_buffer);
    std::uint32_t ScanNetworkCards();
    // Address, mask and name server from the registry, as both lists take them.
    void ReadTcpipSettings(cfg::NetworkData& p_record);

    const std::wstring* m_pstrComputerIni;
    QVRegistryPool& m_pool;
    std::array<cfg::NetworkData, kMaxAdapters> m_NetworkData;
    std::wstring m_strTcpIp;
    std::uint32_t m_nNetworkCount = 0;
};
