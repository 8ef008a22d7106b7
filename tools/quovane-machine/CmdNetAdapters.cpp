// net DIR adapters: each network adapter of machine.ini, its TCP/IP settings as the registry
// holds them now (they take effect at the next boot), and the addresses it answers on since the
// last boot, added ones marked.

#include "tools/quovane-machine/NetCommands.h"

#include "foundation/registry/CRegistry.h"
#include "win/net/Adapters.h"
#include "win/net/NetworkState.h"
#include "win/text/Encoding.h"

#include <iostream>

namespace qvmachine::netcmd {

namespace {

// Prints the machine's adapters with two views of their addresses: what the registry holds and
// what is live now. Adapters fetches the adapter list and the live addresses once, asks
// RegistrySettings for each adapter's stored values, and picks out the live addresses that carry
// its index. The two views can differ, because registry changes wait for a boot. It runs as a
// subcommand of net, after the machine was attached.
std::string Narrow(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

// Puts one space between the items, so "a" and "b" give "a b"; an empty list gives "-", which
// keeps the place visible in the output.
std::string Joined(const std::vector<std::wstring>& p_strings) {
    std::string l_str;
    for (const auto& l_s : p_strings) l_str += (l_str.empty() ? "" : " ") + Narrow(l_s);
    return l_str.empty() ? "-" : l_str;
}

// The interface key's values, which a boot takes.
std::string RegistrySettings(const win::net::MachineAdapter& p_adapter) {
    CRegistry l_key;
    if (!l_key.Connect(win::HKEY_LOCAL_MACHINE) ||
        !l_key.Open(win::net::InterfaceKey(p_adapter.strName).c_str(), win::KEY_READ))
        return "no interface key";
    // The results of the reads are not looked at, so these start values, DHCP off and empty lists,
    // are what is printed for a value that a read leaves untouched.
    win::DWORD l_dwDhcp = 0;
    l_key.GetDwordValue(L"EnableDHCP", l_dwDhcp);
    std::vector<std::wstring> l_addresses, l_masks, l_gateways;
    l_key.GetMultiStringValue(L"IPAddress", l_addresses);
    l_key.GetMultiStringValue(L"SubnetMask", l_masks);
    l_key.GetMultiStringValue(L"DefaultGateway", l_gateways);
    std::wstring l_strNameServer;
    l_key.GetStringValue(L"NameServer", l_strNameServer);
    std::string l_str = l_dwDhcp ? "DHCP on" : "DHCP off";
    // The lease comes from the adapter's own record and not from the registry key, and is
    // mentioned only while DHCP is on.
    if (l_dwDhcp)
        l_str += p_adapter.strDhcpAddress.empty()
                     ? " (no lease)"
                     : " (lease " + Narrow(p_adapter.strDhcpAddress) + ")";
    l_str += ", IPAddress " + Joined(l_addresses) + ", SubnetMask " + Joined(l_masks) +
             ", DefaultGateway " + Joined(l_gateways) + ", NameServer " +
             (l_strNameServer.empty() ? "-" : Narrow(l_strNameServer));
    // The connection's name is stored under a key of its own. If that cannot be opened, only the
    // name becomes "-" and the settings gathered so far are still returned.
    CRegistry l_connection;
    std::wstring l_strName;
    if (l_connection.Connect(win::HKEY_LOCAL_MACHINE) &&
        l_connection.Open(win::net::ConnectionKey(p_adapter.strName).c_str(), win::KEY_READ))
        l_connection.GetStringValue(L"Name", l_strName);
    return l_str + ", connection " + (l_strName.empty() ? "-" : "\"" + Narrow(l_strName) + "\"");
}

int Adapters(const std::vector<std::string>& p_args) {
    if (!p_args.empty()) {
        std::cerr << "quovane-machine net adapters: takes no arguments\n";
        return 2;
    }
    const auto l_adapters = win::net::MachineAdapters();
    const auto l_live = win::net::LiveAddresses();
    std::cout << "adapters:\n";
    if (l_adapters.empty()) std::cout << "  (none)\n";
    // A remark only: the adapters are listed below all the same.
    if (win::net::IsAdapterListUnsupported())
        std::cout << "  (the adapter list is not supported: programs read the card list)\n";
    for (const auto& l_a : l_adapters) {
        std::cout << "  " << l_a.nNumber << "  " << Narrow(l_a.strName) << "  "
                  << Narrow(l_a.strDescription) << "\n"
                  << "     index " << l_a.nIndex << ", MAC " << Narrow(win::net::FormatMac(l_a.mac))
                  << ", type " << l_a.nType;
        // The interface name is the description with the suffix added, and is printed only when
        // there is a suffix that makes it differ from the description above.
        if (!l_a.strIfSuffix.empty())
            std::cout << ", interface \"" << Narrow(l_a.strDescription + l_a.strIfSuffix) << "\"";
        std::cout << "\n     registry: " << RegistrySettings(l_a) << "\n     live:";
        bool l_bAny = false;
        for (const auto& l_address : l_live) {
            // Live addresses are tied to an adapter by its index, not by the number printed at the
            // start of the entry.
            if (l_address.nAdapterIndex != l_a.nIndex) continue;
            std::cout << (l_bAny ? ", " : " ") << Narrow(l_address.strAddress) << "/"
                      << Narrow(l_address.strMask) << (l_address.bAdded ? " (added)" : "");
            l_bAny = true;
        }
        // l_bAny, which also places the commas, tells here whether an address was printed; an
        // adapter without one shows "-".
        std::cout << (l_bAny ? "" : " -") << "\n";
    }
    return 0;
}

const SubcommandRegistration s_adapters("adapters", {"adapters", Adapters});

} // namespace

} // namespace qvmachine::netcmd
