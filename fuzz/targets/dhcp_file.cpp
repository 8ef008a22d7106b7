// A Computer.ini and a DHCP server file of any bytes (the input is both), as a backup or the
// server's own edits leave them: the known devices read from the PC (an entry without address
// taking its MAC's IPADDR), written back to the system, and the leases a boot takes. What must
// hold: at most 255 entries of texts of at most 259 characters; the entries read back as they
// were written (but for blanks at their ends, which the ini read drops); every lease is a
// usable address given to one device only.

#include "fuzz/support/FuzzMachine.h"
#include "network/ExternalComponents.h"
#include "win/net/Devices.h"

#include <set>
#include <string>

namespace {

const char* const kDevices = "[Adapter 1]\n"
                             "Name={F1}\n"
                             "Address=172.16.17.1\n"
                             "[Device 1]\n"
                             "MAC=00-01-05-1A-2B-3C\n"
                             "Address=172.16.17.200\n"
                             "[Device 2]\n"
                             "MAC=00-01-05-00-00-02\n"
                             "[Device 3]\n"
                             "MAC=00-01-05-00-00-03\n"
                             "Address=10.10.10.1\n";

std::wstring Trimmed(const std::wstring& p_str) {
    const size_t l_nFirst = p_str.find_first_not_of(L" \t");
    if (l_nFirst == std::wstring::npos) return std::wstring();
    return p_str.substr(l_nFirst, p_str.find_last_not_of(L" \t") - l_nFirst + 1);
}

bool SameEntries(const std::vector<cfg::ExternalComponents::ComponentEntry>& p_a,
                 const std::vector<cfg::ExternalComponents::ComponentEntry>& p_b) {
    if (p_a.size() != p_b.size()) return false;
    for (size_t l_i = 0; l_i < p_a.size(); ++l_i)
        if (Trimmed(p_a[l_i].strMacAddress) != Trimmed(p_b[l_i].strMacAddress) ||
            Trimmed(p_a[l_i].strIpAddress) != Trimmed(p_b[l_i].strIpAddress) ||
            Trimmed(p_a[l_i].strFunctionality) != Trimmed(p_b[l_i].strFunctionality))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine(kDevices);
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    l_machine.WriteFile(L"C:\\Computer.ini", l_strBytes);
    l_machine.WriteFile(L"C:\\Program Files\\DHCP\\DhcpSrv.ini", l_strBytes);

    cfg::ExternalComponents l_pc;
    QVFUZZ_CHECK(l_pc.ReadFromSystem(), "the read failed");
    const auto l_entries = l_pc.GetEntries();
    QVFUZZ_CHECK(l_entries.size() <= 255, std::to_string(l_entries.size()) + " entries");
    for (const auto& l_e : l_entries)
        QVFUZZ_CHECK(l_e.strMacAddress.size() < 260 && l_e.strIpAddress.size() < 260 &&
                         l_e.strFunctionality.size() < 260,
                     "a text beyond 259 characters");

    l_pc.WriteToSystem();
    cfg::ExternalComponents l_back;
    l_back.ReadFromComputerIni(L"C:\\Computer.ini");
    QVFUZZ_CHECK(SameEntries(l_back.GetEntries(), l_entries), "the entries did not read back");

    QVFUZZ_CHECK(win::net::LeaseDeviceAddresses() == 0, "the boot's leases were not taken");
    std::set<win::net::Ipv4> l_leased;
    for (const auto& l_d : win::net::MachineDevices()) {
        if (!l_d.bLeased) continue;
        QVFUZZ_CHECK(l_d.address != 0, "a lease of 0.0.0.0");
        QVFUZZ_CHECK(l_leased.insert(l_d.address).second, "one lease given twice");
    }
    return 0;
}
