/*
 * Checks how an address and port of the emulated network become a loopback endpoint or a socket
 * error. One configuration text feeds both the table of resolve cases and the check for known
 * addresses, and each of those tests loads it through its own TestMachine. The last test resolves
 * without a machine, where the map has nothing to offer.
 */
#include "win/net/AddressMap.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

const char* const kNetwork = "[Network]\n"
                             "10.10.10.1:21=127.0.0.1:40021\n"
                             "10.10.10.1:502 = 127.0.0.1:40502\n"
                             "192.168.1.5:21=10.0.0.7:21\n" // not loopback: never used
                             "10.10.10.2:21=127.0.0.1\n"    // no port: malformed
                             "10.10.10.9:2003=drop\n"
                             "[Ping]\n"
                             "10.10.10.30=silent\n"
                             "10.10.10.31=unreachable\n";

struct Case {
    const wchar_t* address;
    unsigned short port;
    DWORD error;
    const char* host;
    unsigned short hostPort;
};
const Case kCases[] = {
    {L"10.10.10.1", 21, ERROR_SUCCESS, "127.0.0.1", 40021},
    {L" 10.10.10.1 ", 502, ERROR_SUCCESS, "127.0.0.1", 40502},
    // A host that is there refuses a port the map does not name; a dropping peer times out.
    {L"10.10.10.1", 80, WSAECONNREFUSED, "", 0},
    {L"10.10.10.9", 2003, WSAETIMEDOUT, "", 0},
    {L"10.10.10.9", 80, WSAECONNREFUSED, "", 0},
    {L"127.0.0.1", 21, WSAECONNREFUSED, "", 0},
    {L"10.10.10.30", 21, WSAECONNREFUSED, "", 0},
    {L"10.10.10.31", 21, WSAEHOSTUNREACH, "", 0},
    {L"10.10.10.3", 21, WSAEHOSTUNREACH, "", 0},
    {L"192.168.1.5", 21, WSAEHOSTUNREACH, "", 0},
    {L"10.10.10.2", 21, WSAEHOSTUNREACH, "", 0},
    {L"plc.local", 21, WSAEINVAL, "", 0},
    {L"10.10.10.256", 21, WSAEINVAL, "", 0},
    {L"10.10.10", 21, WSAEINVAL, "", 0},
};

} // namespace

TEST(AddressMap, MapsOnlyNamedAddressesToLoopback) {
    qvtest::TestMachine l_machine(kNetwork);
    for (const auto& c : kCases) {
        // A new endpoint per case, so that an empty host and port 0 prove a failed resolve left
        // nothing behind.
        net::Endpoint l_ep;
        EXPECT_EQ(net::ResolveEndpoint(c.address, c.port, l_ep), c.error) << c.address;
        EXPECT_EQ(l_ep.strAddress, c.host) << c.address;
        EXPECT_EQ(l_ep.nPort, c.hostPort) << c.address;
    }
}

TEST(AddressMap, AnAddressIsKnownWhenAnyOfItsPortsIsMapped) {
    qvtest::TestMachine l_machine(kNetwork);
    EXPECT_TRUE(net::IsAddressMapped(L"10.10.10.1"));
    EXPECT_FALSE(net::IsAddressMapped(L"10.10.10.2"));
    EXPECT_FALSE(net::IsAddressMapped(L"192.168.1.5"));
    // A drop entry makes 2003 time out but maps nothing, so the address does not count as mapped.
    EXPECT_FALSE(net::IsAddressMapped(L"10.10.10.9"));
}

TEST(AddressMap, WithoutAMachineNothingIsReachable) {
    net::Endpoint l_ep;
    EXPECT_EQ(net::ResolveEndpoint(L"10.10.10.1", 21, l_ep), WSAEHOSTUNREACH);
}
