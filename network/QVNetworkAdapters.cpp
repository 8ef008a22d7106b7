// The adapter set: construction, the ini and Computer.txt sides, the answers per function and
// the assignment of functions. The live scan is in QVNetworkAdaptersScan.cpp, the registry
// writes and added addresses in QVNetworkAdaptersApply.cpp.

#include "network/QVNetworkAdapters.h"

#include "foundation/log/Log.h"
#include "machineconfig/ErrorText.h"
#include "network/QVNetworkAssignment.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"

#include <algorithm>
#include <utility>

// Fills a fixed array of adapter records from one of several sources, ties the records to
// functions and answers questions by searching them for a function number. The record count bounds
// the search, assignment and write loops, so a scan must set it before AssignFunctions runs. The
// station number is kept beside the records, taken from a function-1 address by the file scans,
// and feeds the fallback addresses and the written TcpIp key. ScanComputerTxt adds to the existing
// count, so a reused set needs Clear first.
QVNetworkAdapters::QVNetworkAdapters(const std::wstring* p_pstrComputerIni, QVRegistryPool& p_pool)
    : m_pstrComputerIni(p_pstrComputerIni), m_pool(p_pool) {}

QVNetworkAdapters::~QVNetworkAdapters() = default;

// The lowest slot wins when several records share a function. Asking for function 0 finds the
// first record that serves none. The pointer leads into the set's own array, so a later scan or
// Clear changes what it shows.
const cfg::NetworkData* QVNetworkAdapters::FindFunction(cfg::AdapterFunction p_nFunction) const {
    for (std::uint32_t l_i = 0; l_i < m_nNetworkCount; ++l_i)
        if (m_NetworkData[l_i].GetId() == p_nFunction) return &m_NetworkData[l_i];
    return nullptr;
}

cfg::NetworkData* QVNetworkAdapters::FindFunction(cfg::AdapterFunction p_nFunction) {
    // Casting const away is sound because this overload runs only on a set that is itself not
    // const.
    return const_cast<cfg::NetworkData*>(std::as_const(*this).FindFunction(p_nFunction));
}

bool QVNetworkAdapters::ScanRegistry() {
    QV_LOG_MESSAGE(3, L"Start");
    m_nNetworkCount = ScanRegistryNetworkAdapters();
    QV_LOG_VALUE(3, m_nNetworkCount);
    if (m_nNetworkCount == 0) return false;
    // AssignFunctions leaves unmatched records alone, so a number from an earlier fill would
    // otherwise survive the new scan.
    for (std::uint32_t l_i = 0; l_i < m_nNetworkCount; ++l_i)
        m_NetworkData[l_i].SetId(cfg::kNoAdapterFunction);
    AssignFunctions(m_pstrComputerIni ? *m_pstrComputerIni : std::wstring());
    return true;
}

void QVNetworkAdapters::AssignFunctions(const std::wstring& p_strIni) {
    QVNetworkAssignment l_assignment;
    l_assignment.SetIniFile(p_strIni);
    // The slot number goes in with each description and comes back below as the answer, which is
    // why it can index the records directly.
    for (std::uint32_t l_i = 0; l_i < m_nNetworkCount; ++l_i)
        l_assignment.AddLocalAdapter(m_NetworkData[l_i].GetDescription(), l_i);
    for (cfg::AdapterFunction l_n = 1; l_n <= cfg::kAdapterFunctionCount; ++l_n) {
        std::uint32_t l_nSlot = QVNetworkAssignment::kNoAdapter;
        l_assignment.GetAdapterForFunction(l_n, l_nSlot);
        // The range check alone decides whether an adapter was found; the call's return value is
        // not used.
        if (l_nSlot >= m_nNetworkCount) continue;
        // Should two functions name the same slot, the later one replaces both number and name, so
        // the two always belong together.
        m_NetworkData[l_nSlot].SetId(l_n);
        m_NetworkData[l_nSlot].SetNetworkName(GetFunctionNetworkName(l_n));
    }
}

bool QVNetworkAdapters::ScanComputerIni(const std::wstring& p_strIni) {
    m_nNetworkCount = 0;
    bool l_bAnyInvalid = false;
    for (std::uint32_t l_i = 0; l_i < kMaxAdapters; ++l_i) {
        cfg::NetworkData& l_record = m_NetworkData[l_i];
        // All slots are read, even after an invalid one, so no record of an earlier fill stays
        // behind. With valid records 0, 1 and 3 the count becomes 4 and slot 2 lies inside the
        // range.
        l_record.ReadFromIni(l_i, p_strIni);
        if (!l_record.IsValid()) {
            l_bAnyInvalid = true;
            continue;
        }
        // Records keep their index, so the range reaches the last valid one and an invalid
        // record before it (function 0) cannot hide it.
        m_nNetworkCount = l_i + 1;
        if (l_record.GetId() == 1) m_strTcpIp = GetLastOctet(l_record.GetTcpIpAddress());
    }
    // This has to wait for the end of the loop, since the assignment visits only slots below the
    // final count.
    if (l_bAnyInvalid) AssignFunctions(p_strIni);
    return true;
}

bool QVNetworkAdapters::ScanComputerTxt(const std::wstring& p_strComputerTxt) {
    for (std::uint32_t l_i = 0; l_i < 2; ++l_i) {
        cfg::NetworkData& l_record = m_NetworkData[l_i];
        l_record.FromComputerTxt(l_i, p_strComputerTxt);
        if (!l_record.IsValid()) continue;
        // Counted on top of what the set had; never past the records there are.
        m_nNetworkCount = std::min(m_nNetworkCount + 1, kMaxAdapters);
        if (l_record.GetId() == 1) m_strTcpIp = GetLastOctet(l_record.GetTcpIpAddress());
    }
    return m_nNetworkCount != 0;
}

void QVNetworkAdapters::Clear() {
    // The Computer.ini path and the registry pool stay, so the set can be scanned again at once.
    m_NetworkData.fill(cfg::NetworkData());
    m_strTcpIp.clear();
    m_nNetworkCount = 0;
}

bool QVNetworkAdapters::WriteComputerIni(const std::wstring& p_strIni) const {
    if (!win::WritePrivateProfileString(L"CD1_Setup", L"TcpIp", m_strTcpIp.c_str(),
                                        p_strIni.c_str())) {
        QV_LOG_ERROR(L"Cannot write [CD1_Setup] TcpIp to " + p_strIni + L": " +
                     cfg::Win32ErrorText(win::GetLastError()));
        return false;
    }
    // The slot number is also the record's index in the file, so gaps keep their place. Records
    // written before a failure are not taken back.
    for (std::uint32_t l_i = 0; l_i < m_nNetworkCount; ++l_i)
        if (!m_NetworkData[l_i].WriteToIni(l_i, p_strIni)) return false;
    return true;
}

std::wstring QVNetworkAdapters::GetIpAddress(cfg::AdapterFunction p_nFunction) const {
    for (std::uint32_t l_i = 0; l_i < m_nNetworkCount; ++l_i) {
        const cfg::NetworkData& l_record = m_NetworkData[l_i];
        if (l_record.GetId() != p_nFunction) continue;
        const bool l_bUsable = IsUsableIpAddress(l_record.GetTcpIpAddress());
        QV_LOG_MESSAGE(3, L"Function " + std::to_wstring(p_nFunction) + L", slot " +
                              std::to_wstring(l_i) + L": \"" + l_record.GetTcpIpAddress() +
                              (l_bUsable ? L"\" usable" : L"\" not usable"));
        if (l_bUsable) return l_record.GetTcpIpAddress();
    }
    // With TcpIp "12", function 3 falls back to 150.151.98.12.
    const std::wstring l_strFallback = GetFallbackIpAddress(p_nFunction, m_strTcpIp);
    QV_LOG_MESSAGE(3, L"Function " + std::to_wstring(p_nFunction) + L": fallback " + l_strFallback);
    return l_strFallback;
}

std::wstring QVNetworkAdapters::GetSubnetMask(cfg::AdapterFunction p_nFunction) const {
    for (std::uint32_t l_i = 0; l_i < m_nNetworkCount; ++l_i) {
        const cfg::NetworkData& l_record = m_NetworkData[l_i];
        if (l_record.GetId() == p_nFunction && !l_record.GetSubnetMask().empty())
            return l_record.GetSubnetMask();
    }
    // This default is the same for each function and does not consult the plan; IntelliCopy puts
    // the plan's mask into the record itself.
    return L"255.255.255.0";
}

std::wstring QVNetworkAdapters::GetNetworkName(cfg::AdapterFunction p_nFunction) const {
    const cfg::NetworkData* l_pRecord = FindFunction(p_nFunction);
    if (!l_pRecord) return std::wstring();
    return l_pRecord->GetNetworkName().empty() ? l_pRecord->GetDescription()
                                               : l_pRecord->GetNetworkName();
}

bool QVNetworkAdapters::IsDhcpEnabled(cfg::AdapterFunction p_nFunction) const {
    const cfg::NetworkData* l_pRecord = FindFunction(p_nFunction);
    // Only the exact value 1 counts as enabled, the same test by which WriteSetOfNetworkData
    // chooses between static and DHCP.
    return l_pRecord && l_pRecord->GetEnableDHCP() == 1;
}
