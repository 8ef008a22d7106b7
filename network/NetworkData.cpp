/*
 * One adapter record is filled from one of three sources: numbered setup keys, the fixed plan, or
 * the station number of a Computer.txt. ReadFromIni covers the first two, asking HasNoDescription
 * before it reads keys and passing on to HandleNoDescription when the file describes no adapter.
 * Both ReadFromIni and FromComputerTxt clear the valid flag first and set it again only once the
 * record has a function. WriteToIni stores a record under the same numbering.
 */
#include "network/NetworkData.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "machineconfig/ErrorText.h"
#include "machineconfig/QVComputerTxt.h"
#include "network/QVNetworkAdapters.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"

namespace cfg {

namespace {

constexpr const wchar_t* kSetupSection = L"CD1_Setup";
constexpr const wchar_t* kDefaultMask = L"255.255.255.0";
// The plan's records without descriptions, by record index.
constexpr AdapterFunction kPlanOrder[] = {1, 3, 2, 4, 5, 6, 7};

std::wstring KeyOf(const wchar_t* p_pszKey, std::uint32_t p_nIndex) {
    return AppendIndex(p_pszKey, static_cast<int>(p_nIndex + 1));
}

std::wstring ReadKey(const wchar_t* p_pszKey, std::uint32_t p_nIndex,
                     const std::wstring& p_strIni) {
    return ReadIniString(kSetupSection, KeyOf(p_pszKey, p_nIndex), p_strIni);
}

} // namespace

std::wstring NetworkData::ReadTcpIp(const std::wstring& p_strIni) {
    wchar_t l_sz[10] = {};
    win::DWORD l_n =
        win::GetPrivateProfileString(kSetupSection, L"TCPIP", L"1", l_sz, 10, p_strIni.c_str());
    return std::wstring(l_sz, l_n);
}

void NetworkData::ReadFromIni(std::uint32_t p_nIndex, const std::wstring& p_strIni) {
    // Cleared up front because the early returns below would otherwise leave a reused object with
    // the function and address of its previous record.
    m_bValid = false;
    m_nId = kNoAdapterFunction;
    m_strNetworkName.clear();
    m_strTcpIpAddress.clear();
    if (HasNoDescription(p_strIni)) {
        HandleNoDescription(p_nIndex, p_strIni);
        return;
    }
    // Must follow HasNoDescription, which leaves the description of the first record in this
    // member whatever the index.
    m_strDescription = ReadKey(L"NetworkDescription", p_nIndex, p_strIni);
    if (m_strDescription.empty()) {
        m_nEnableDHCP = 1;
        return;
    }
    m_strNetworkName = ReadKey(L"NetworkName", p_nIndex, p_strIni);
    m_nId = FunctionOfNetworkName(m_strNetworkName);
    // An unknown network name only makes the record invalid; its remaining settings are still
    // read.
    m_bValid = m_nId != kNoAdapterFunction;
    if (!m_bValid)
        QV_LOG_MESSAGE(3, KeyOf(L"NetworkName", p_nIndex) + L" \"" + m_strNetworkName +
                              L"\" names no network of the plan");
    m_nEnableDHCP = win::GetPrivateProfileInt(kSetupSection, KeyOf(L"EnableDHCP", p_nIndex).c_str(),
                                              0, p_strIni.c_str());
    m_strSubnetMask = ReadKey(L"SubnetMask", p_nIndex, p_strIni);
    m_strDefaultGateway = ReadKey(L"DefaultGateway", p_nIndex, p_strIni);
    m_strNameServer = ReadKey(L"NameServer", p_nIndex, p_strIni);
    m_strTcpIpAddress = ReadKey(L"IpAddress", p_nIndex, p_strIni);
    // Function 1 can do without an address key: the plan's address text is completed with the
    // station number, so TCPIP=7 gives 150.150.98.7.
    if (m_strTcpIpAddress.empty() && m_nId == 1)
        m_strTcpIpAddress = FindAdapterPlanRow(1)->pszAddress + ReadTcpIp(p_strIni);
    if (m_strSubnetMask.empty()) m_strSubnetMask = kDefaultMask;
    // Comes after the fallback for function 1, so that a derived address does not switch DHCP on.
    // For a record still without address it overrides an EnableDHCP of 0 from the file.
    if (m_strTcpIpAddress.empty()) m_nEnableDHCP = 1;
}

bool NetworkData::WriteToIni(std::uint32_t p_nIndex, const std::wstring& p_strIni) const {
    auto l_write = [&](const std::wstring& p_strKey, const std::wstring& p_strValue) {
        if (win::WritePrivateProfileString(kSetupSection, p_strKey.c_str(), p_strValue.c_str(),
                                           p_strIni.c_str()))
            return true;
        QV_LOG_ERROR(L"Cannot write [CD1_Setup] " + p_strKey + L" to " + p_strIni + L": " +
                     Win32ErrorText(win::GetLastError()));
        return false;
    };
    const std::pair<const wchar_t*, const std::wstring*> l_keys[] = {
        {L"NetworkDescription", &m_strDescription},
        {L"NetworkName", &m_strNetworkName},
        {L"IpAddress", &m_strTcpIpAddress},
        {L"SubnetMask", &m_strSubnetMask},
        {L"DefaultGateway", &m_strDefaultGateway},
        {L"NameServer", &m_strNameServer},
        {L"Service", &m_strServiceName},
    };
    // Each key is a write of its own, so a failure leaves the earlier keys of the record in the
    // file.
    for (const auto& l_key : l_keys)
        if (!l_write(KeyOf(l_key.first, p_nIndex), *l_key.second)) return false;
    // Only a flag of exactly 1 is stored as "1"; a 2, for example, becomes "0".
    if (!l_write(KeyOf(L"EnableDHCP", p_nIndex), m_nEnableDHCP == 1 ? L"1" : L"0")) return false;

    const std::wstring l_strFunctionalKey = QVNetworkAdapters::GetFunctionKey(m_nId);
    if (l_strFunctionalKey.empty()) return true;
    // Once TWinCATAdapter has a value, neither this record nor a later one changes a functional
    // key.
    if (!ReadIniString(kSetupSection, L"TWinCATAdapter", p_strIni).empty()) return true;
    return l_write(l_strFunctionalKey, m_strDescription);
}

bool NetworkData::HasNoDescription(const std::wstring& p_strIni) {
    m_strDescription = ReadKey(L"NetworkDescription", 0, p_strIni);
    if (!m_strDescription.empty()) return false;
    // A set whose first adapter has only a title (the older network-card list) still has its
    // other records: only a file without any description stands for the plan.
    for (std::uint32_t l_i = 1; l_i < kMaxRecords; ++l_i)
        if (!ReadKey(L"NetworkDescription", l_i, p_strIni).empty()) return false;
    return true;
}

void NetworkData::HandleNoDescription(std::uint32_t p_nIndex, const std::wstring& p_strIni) {
    const std::wstring l_strTcpIp = ReadTcpIp(p_strIni);
    // Beyond the seven planned records nothing is set, so after ReadFromIni such a record stays
    // invalid, without function or address.
    if (p_nIndex >= std::size(kPlanOrder)) return;
    // Index 1, for example, picks function 3, not 2. The dereference relies on the plan having a
    // row for each function in kPlanOrder.
    const AdapterPlanRow& l_row = *FindAdapterPlanRow(kPlanOrder[p_nIndex]);
    m_strTcpIpAddress = l_row.pszAddress;
    // Only rows marked as station hosts get the station number appended; for the others the plan's
    // text is already the full address.
    if (l_row.bStationHost) m_strTcpIpAddress += l_strTcpIp;
    m_strSubnetMask = l_row.pszSubnetMask;
    if (l_row.dhcp != AdapterPlanRow::Dhcp::Kept)
        m_nEnableDHCP = l_row.dhcp == AdapterPlanRow::Dhcp::On ? 1 : 0;
    m_nId = l_row.nFunction;
    m_strNetworkName = l_row.pszNetworkName;
    m_bValid = true;
    QV_LOG_VALUE(3, m_strTcpIpAddress);
}

void NetworkData::FromComputerTxt(std::uint32_t p_nIndex, const std::wstring& p_strComputerTxt) {
    m_bValid = false;
    QVComputerTxt l_txt;
    // This return and the two after it change nothing but the valid flag; other fields keep their
    // earlier values.
    if (!l_txt.Read(p_strComputerTxt)) return;
    if (static_cast<long long>(p_nIndex) > l_txt.GetNetworkCount()) return;
    if (p_nIndex > 1) return;
    const AdapterPlanRow& l_row = *FindAdapterPlanRow(p_nIndex == 0 ? 1 : 3);
    // The station number goes behind the row's address text, so station 12 ends the address in 12.
    m_strTcpIpAddress = l_row.pszAddress + std::to_wstring(l_txt.GetStationNumber());
    m_nId = l_row.nFunction;
    m_strNetworkName = l_row.pszNetworkName;
    m_strSubnetMask = l_row.pszSubnetMask;
    m_nEnableDHCP = 0;
    m_bValid = true;
}

void NetworkData::Reset() {
    m_nId = kNoAdapterFunction;
    m_strDescription.clear();
    m_strNetworkName.clear();
    m_strTcpIpAddress.clear();
    m_strServiceName.clear();
    m_strTitle.clear();
    m_bValid = false;
}

// Function and validity stay as they are: an address alone does not make a record valid. A mask
// set earlier is kept.
void NetworkData::SetTcpIpAddress(const std::wstring& p_strAddress) {
    m_strTcpIpAddress = p_strAddress;
    m_nEnableDHCP = 0;
    if (m_strSubnetMask.empty()) m_strSubnetMask = kDefaultMask;
}

} // namespace cfg
