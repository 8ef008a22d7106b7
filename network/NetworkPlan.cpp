// The network plan and the static address helpers of QVNetworkAdapters.

#include "network/NetworkPlan.h"

#include "foundation/util/TextMatch.h"
#include "network/QVNetworkAdapters.h"
#include "win/text/Numbers.h"

namespace cfg {

namespace {

using Dhcp = AdapterPlanRow::Dhcp;

// Keeps the fixed settings of the adapter functions in one constant table and holds the text rules
// for dotted addresses. FindAdapterPlanRow indexes the table by function number minus one, so the
// rows must stay in number order without a gap. The name, key and fallback lookups of
// QVNetworkAdapters go through it and turn a null row into an empty string. Nothing here changes
// state, so calls may come in any order.
const AdapterPlanRow kPlan[kAdapterFunctionCount] = {
    {1, L"TWinCAT Access", L"TWinCATAdapter", L"150.150.98.", true, L"255.255.0.0", Dhcp::Kept},
    {2, L"Component Access", L"ComponentAdapter", L"172.16.17.1", false, L"255.255.255.0",
     Dhcp::Off},
    {3, L"Factory Network", L"FactoryAdapter", L"150.151.98.", true, L"255.255.0.0", Dhcp::On},
    {4, L"EtherCAT_IO", L"EtherCat_IO_Adapter", L"192.168.63.1", false, L"255.255.255.0",
     Dhcp::Off},
    {5, L"EtherCAT1", L"EtherCATAdapter1", L"192.168.63.1", false, L"255.255.255.0", Dhcp::Off},
    {6, L"EtherCAT2", L"EtherCATAdapter2", L"192.168.64.1", false, L"255.255.255.0", Dhcp::Off},
    {7, L"EtherCAT3", L"EtherCATAdapter3", L"192.168.65.1", false, L"255.255.255.0", Dhcp::Off},
};

// compare cuts the count to the length of the text, so a text shorter than the prefix, even an
// empty one, is simply unequal and nothing throws.
bool StartsWith(const std::wstring& p_str, const wchar_t* p_pszPrefix) {
    return p_str.compare(0, std::char_traits<wchar_t>::length(p_pszPrefix), p_pszPrefix) == 0;
}

} // namespace

const AdapterPlanRow* FindAdapterPlanRow(AdapterFunction p_nFunction) {
    // The type is unsigned: without the lower bound, function 0 would wrap to a huge index below.
    if (p_nFunction < 1 || p_nFunction > kAdapterFunctionCount) return nullptr;
    return &kPlan[p_nFunction - 1];
}

AdapterFunction FunctionOfNetworkName(const std::wstring& p_strNetworkName) {
    for (const AdapterPlanRow& l_row : kPlan)
        if (p_strNetworkName == l_row.pszNetworkName) return l_row.nFunction;
    return kNoAdapterFunction;
}

AdapterFunction RecogniseSavedFunction(const std::wstring& p_strDescription,
                                       const std::wstring& p_strNetworkName,
                                       const std::wstring& p_strIpAddress) {
    // With both texts present the name alone decides. An unknown name gives 0 even when the
    // address begins with "150.150.".
    if (!p_strDescription.empty() && !p_strNetworkName.empty())
        return FunctionOfNetworkName(p_strNetworkName);
    if (StartsWith(p_strIpAddress, L"150.150.") || StartsWith(p_strIpAddress, L"172.30.98."))
        return 1;
    if (StartsWith(p_strIpAddress, L"172.16.17.1")) return 2;
    if (StartsWith(p_strIpAddress, L"150.151.")) return 3;
    return kNoAdapterFunction;
}

} // namespace cfg

std::wstring QVNetworkAdapters::GetFunctionNetworkName(cfg::AdapterFunction p_nFunction) {
    const cfg::AdapterPlanRow* l_pRow = cfg::FindAdapterPlanRow(p_nFunction);
    return l_pRow ? l_pRow->pszNetworkName : L"";
}

std::wstring QVNetworkAdapters::GetFunctionKey(cfg::AdapterFunction p_nFunction) {
    const cfg::AdapterPlanRow* l_pRow = cfg::FindAdapterPlanRow(p_nFunction);
    return l_pRow ? l_pRow->pszFunctionalKey : L"";
}

std::wstring QVNetworkAdapters::GetLastOctet(const std::wstring& p_strAddress) {
    return GetLastIpOctet(p_strAddress);
}

std::wstring QVNetworkAdapters::GetOctet(const std::wstring& p_strAddress, std::uint32_t p_nIndex) {
    if (p_strAddress.find(L'.') == std::wstring::npos) return std::wstring();
    if (p_nIndex >= 3) return GetLastOctet(p_strAddress);
    size_t l_nStart = 0;
    for (std::uint32_t l_i = 0; l_i < p_nIndex; ++l_i) {
        l_nStart = p_strAddress.find(L'.', l_nStart);
        if (l_nStart == std::wstring::npos) return L"0";
        ++l_nStart;
    }
    // Without a further "." the end is npos; the count is then larger than what is left and substr
    // stops at the end of the text, so part 1 of "10.20" is "20".
    const size_t l_nEnd = p_strAddress.find(L'.', l_nStart);
    // The last octet's rule, applied to this part alone.
    return GetLastIpOctet(L"." + p_strAddress.substr(l_nStart, l_nEnd - l_nStart));
}

bool QVNetworkAdapters::IsUsableIpAddress(const std::wstring& p_strAddress) {
    std::uint32_t l_nParts = 0;
    std::uint32_t l_nSum = 0;
    size_t l_nAt = 0;
    while (true) {
        std::uint32_t l_nValue = 0;
        size_t l_nDigits = 0;
        for (; l_nAt < p_strAddress.size() && p_strAddress[l_nAt] != L'.'; ++l_nAt, ++l_nDigits) {
            const wchar_t l_c = p_strAddress[l_nAt];
            // Stopping at a fourth digit also keeps the value at 999 or less, so it cannot
            // overflow before the range check.
            if (l_c < L'0' || l_c > L'9' || l_nDigits == 3) return false;
            l_nValue = l_nValue * 10 + static_cast<std::uint32_t>(l_c - L'0');
        }
        // A part without digits fails here, which covers an empty text, "1..2.3" and the pass that
        // follows a trailing ".".
        if (l_nDigits == 0 || l_nValue > 255 || ++l_nParts > 4) return false;
        l_nSum += l_nValue;
        if (l_nAt == p_strAddress.size()) break;
        ++l_nAt; // the "."
    }
    // The sum is 0 only when all four parts are 0.
    return l_nParts == 4 && l_nSum != 0;
}

std::wstring QVNetworkAdapters::GetFallbackIpAddress(cfg::AdapterFunction p_nFunction,
                                                     const std::wstring& p_strTcpIp) {
    const cfg::AdapterPlanRow* l_pRow = cfg::FindAdapterPlanRow(p_nFunction);
    if (!l_pRow) return std::wstring();
    if (!l_pRow->bStationHost) return l_pRow->pszAddress;
    const int l_nStation = win::_wtoi(p_strTcpIp.c_str());
    const int l_nHost = l_nStation >= 1 && l_nStation <= 254 ? l_nStation : 1;
    return l_pRow->pszAddress + std::to_wstring(l_nHost);
}
