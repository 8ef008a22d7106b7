// net DIR ping HOST: what the program's ping sees of the host, played on a clock of its own so
// that the answer comes at once with the time it took on the emulated network.

#include "tools/quovane-machine/NetCommands.h"

#include "network/sockets/IcmpPing.h"
#include "win/core/LastError.h"
#include "win/net/AddressMap.h"
#include "win/net/Winsock.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <iostream>

namespace qvmachine::netcmd {

namespace {

int Ping(const std::vector<std::string>& p_args) {
    if (p_args.size() != 1) {
        std::cerr << "quovane-machine net ping: give one host name or address\n";
        return 2;
    }
    win::SetClock(std::make_shared<win::FakeClock>());
    ::net::IcmpPing::Reply l_reply;
    if (!::net::IcmpPing::Ping(win::text::Utf8ToWide(p_args[0]), l_reply, 5000, 32)) {
        std::cout << "no reply from " << p_args[0] << ": error " << win::GetLastError() << "\n";
        return 1;
    }
    std::cout << "reply from "
              << win::text::WideToUtf8(win::net::FormatIpv4(win::ntohl(l_reply.nAddress)))
              << ": time=" << l_reply.nRoundTripMs << "ms\n";
    return 0;
}

const SubcommandRegistration s_ping("ping", {"ping HOST", Ping});

} // namespace

} // namespace qvmachine::netcmd
