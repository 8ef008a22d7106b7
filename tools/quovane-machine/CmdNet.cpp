// net DIR [SUBCOMMAND ...]: the machine's network as the program meets it. Alone it lists the
// address map, the host names, the echo answers, the shares that ask for a logon (without their
// passwords) and the session's connections; the subcommands (NetCommands.h) do the rest.

#include "tools/quovane-machine/Commands.h"
#include "tools/quovane-machine/NetCommands.h"

#include "win/machine/Machine.h"
#include "win/net/AddressMap.h"
#include "win/net/Echo.h"
#include "win/net/NetworkState.h"
#include "win/text/Encoding.h"

#include <iostream>

namespace qvmachine {

namespace netcmd {

// Shows the attached machine's network or passes control to a named subcommand. NetCommand looks
// the name up in this map before it attaches the machine, then runs the entry found, or List when
// no name was given. The map is made at the first call, so it is there for registrations that run
// during static initialisation, whose order between source files is not fixed.
std::map<std::string, Subcommand>& Subcommands() {
    static std::map<std::string, Subcommand> s_subcommands;
    return s_subcommands;
}

} // namespace netcmd

namespace {

std::string Narrow(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

// Prints "(none)" for an empty part, so that it can be told from one left out.
void Heading(const char* p_pszName, bool p_bEmpty) {
    std::cout << p_pszName << ":\n";
    if (p_bEmpty) std::cout << "  (none)\n";
}

// The map, echo rules and connections are asked of the win::net functions, while hosts and shares
// are read straight from the machine's ini. It needs the machine attached.
int List() {
    const auto& l_ini = win::machine::Ini();
    auto l_map = win::net::MapEntries();
    Heading("map", l_map.empty());
    for (const auto& l_e : l_map)
        std::cout << "  " << Narrow(win::net::FormatIpv4(l_e.address)) << ":" << l_e.nPort << " -> "
                  << (l_e.bDrop
                          ? std::string("drop")
                          : l_e.endpoint.strAddress + ":" + std::to_string(l_e.endpoint.nPort))
                  << "\n";

    const auto& l_hosts = l_ini.Keys(L"Hosts");
    Heading("hosts", l_hosts.empty());
    for (const auto& l_kv : l_hosts)
        std::cout << "  " << Narrow(l_kv.first) << " = " << Narrow(l_kv.second) << "\n";

    const auto& l_echo = l_ini.Keys(L"Ping");
    Heading("echo", l_echo.empty());
    for (const auto& l_kv : l_echo) {
        win::net::Ipv4 l_address = 0;
        // A key that is no IPv4 address, or one for which no rule comes back, is still listed,
        // with its raw text as "not understood".
        auto l_rule = win::net::ParseIpv4(l_kv.first, l_address)
                          ? win::net::ConfiguredEchoRule(l_address)
                          : std::nullopt;
        std::cout << "  " << Narrow(l_kv.first) << ": "
                  << (l_rule ? Narrow(win::net::DescribeEchoRule(*l_rule))
                             : "not understood: " + Narrow(l_kv.second))
                  << "\n";
    }

    std::vector<std::wstring> l_shares;
    for (const auto& l_strSection : l_ini.SectionNames())
        if (l_strSection.size() > 6 && win::text::EqualNoCase(l_strSection.substr(0, 6), L"Share "))
            l_shares.push_back(l_strSection);
    Heading("shares", l_shares.empty());
    for (const auto& l_strSection : l_shares)
        std::cout << "  " << Narrow(l_strSection.substr(6)) << "  user "
                  << Narrow(l_ini.Get(l_strSection, L"User", L"")) << "\n";

    auto l_connections = win::net::ShareConnections();
    Heading("connections", l_connections.empty());
    for (const auto& l_c : l_connections)
        std::cout << "  " << Narrow(l_c.strRemote) << "  user " << Narrow(l_c.strUser) << "  uses "
                  << l_c.nUses << "\n";
    return 0;
}

// Takes the subcommand lines from the map, so a newly registered one appears without a change
// here; they come out sorted by name.
int Usage() {
    std::cerr << "usage:\n  quovane-machine net DIR\n";
    for (const auto& l_kv : netcmd::Subcommands())
        std::cerr << "  quovane-machine net DIR " << l_kv.second.strUsage << "\n";
    return 2;
}

int NetCommand(const std::vector<std::string>& p_args) {
    if (p_args.empty()) return Usage();
    // With DIR alone there is no name to look up and the iterator stays at the end; the size test
    // below keeps that case from being reported as unknown.
    auto l_it =
        p_args.size() > 1 ? netcmd::Subcommands().find(p_args[1]) : netcmd::Subcommands().end();
    if (p_args.size() > 1 && l_it == netcmd::Subcommands().end()) {
        std::cerr << "quovane-machine net: unknown subcommand '" << p_args[1] << "'\n";
        return Usage();
    }
    if (!AttachOrSay(p_args[0])) return 1;
    if (p_args.size() == 1) return List();
    // The iterator is valid here, as a missing name has returned above. The subcommand gets only
    // what follows its name: "net DIR adapters" passes an empty list.
    return l_it->second.run(std::vector<std::string>(p_args.begin() + 2, p_args.end()));
}

const Registration s_net("net", {"net DIR [SUBCOMMAND ...]  (net alone lists the subcommands)",
                                 NetCommand});

} // namespace

} // namespace qvmachine
