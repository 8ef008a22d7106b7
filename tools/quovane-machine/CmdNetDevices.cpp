// net DIR devices: each device of the component network, where it is now (its lease of the last
// boot, or its own address), whether the PC reaches it now, and what the DHCP server's file
// holds for its MAC, which it takes at the next boot.

#include "tools/quovane-machine/NetCommands.h"

#include "win/net/Devices.h"
#include "win/text/Encoding.h"

#include <iostream>

namespace qvmachine::netcmd {

namespace {

std::string Narrow(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

std::string Or(const std::wstring& p_str, const char* p_pszEmpty) {
    return p_str.empty() ? p_pszEmpty : Narrow(p_str);
}

std::string Where(const win::net::Device& p_d) {
    if (!p_d.address) return "no address";
    std::string l_str = Narrow(win::net::FormatIpv4(p_d.address)) + "/" +
                        Narrow(win::net::FormatIpv4(p_d.mask)) +
                        (p_d.bLeased ? " (lease)" : " (own)");
    return l_str + (win::net::IsDeviceReachable(p_d) ? ", reachable" : ", not reachable");
}

std::string DhcpEntry(const win::net::Device& p_d) {
    const std::wstring l_strAddress = win::net::DhcpFileAddress(p_d.strMac);
    if (l_strAddress.empty()) return "none";
    win::net::Ipv4 l_address = 0;
    const bool l_bUsable = win::net::ParseIpv4(l_strAddress, l_address) && l_address != 0;
    return "IPADDR " + Narrow(l_strAddress) + (l_bUsable ? "" : " (not an address)");
}

int Devices(const std::vector<std::string>& p_args) {
    if (!p_args.empty()) {
        std::cerr << "quovane-machine net devices: takes no arguments\n";
        return 2;
    }
    const auto l_devices = win::net::MachineDevices();
    std::cout << "DHCP server file: " << Narrow(win::net::DhcpServerFilePath()) << "\n"
              << "devices:\n";
    if (l_devices.empty()) std::cout << "  (none)\n";
    for (const auto& l_d : l_devices) {
        std::cout << "  " << l_d.nNumber << "  " << Narrow(l_d.strMac) << "  "
                  << Or(l_d.strManufacturer, "-") << "\n"
                  << "     " << Where(l_d) << "\n"
                  << "     functionality " << Or(l_d.role.strFunctionality, "unknown")
                  << ", profile " << Or(l_d.role.strProfile, "-") << ", regular address "
                  << Or(l_d.role.strRegularAddress, "-") << "\n"
                  << "     DHCP file: " << DhcpEntry(l_d) << "\n";
    }
    return 0;
}

const SubcommandRegistration s_devices("devices", {"devices", Devices});

} // namespace

} // namespace qvmachine::netcmd
