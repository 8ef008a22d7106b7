// Winsock over host sockets: the library count, connects through the address map, the data
// path to a real peer on 127.0.0.1, select, and names.

#include "win/net/Winsock.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/net/NetworkState.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace win;
using qvtest::LoopbackPeer;

namespace {

// Starts the library for a test and ends it again.
struct Started {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. Tests declare this after the machine, so the library ends before the
    // machine goes.
    Started() {
        WSADATA l_data;
        EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &l_data), 0);
    }
    ~Started() { WSACleanup(); }
};

// A fake machine clock for a test.
struct FakeTime {
    std::shared_ptr<FakeClock> pClock = std::make_shared<FakeClock>();
    // Members are initialised in the order they are declared, so pClock must stand before pOld:
    // SetClock needs the new clock and hands back the one to restore in the destructor.
    std::shared_ptr<Clock> pOld = SetClock(pClock);
    ~FakeTime() { SetClock(pOld); }
    ULONGLONG Ms() const { return pClock->TickMs(); }
};

// The port has to be turned into network order; inet_addr already gives the address in it.
sockaddr_in Address(const char* p_pszAddress, WORD p_nPort) {
    sockaddr_in l_a{};
    l_a.sin_family = AF_INET;
    l_a.sin_port = htons(p_nPort);
    l_a.sin_addr.S_un.S_addr = inet_addr(p_pszAddress);
    return l_a;
}

int Connect(SOCKET p_s, const char* p_pszAddress, WORD p_nPort) {
    sockaddr_in l_a = Address(p_pszAddress, p_nPort);
    return connect(p_s, reinterpret_cast<const sockaddr*>(&l_a), sizeof l_a);
}

// Waits for one socket to become readable or writable and returns select's count: 1 when ready, 0
// when the time runs out. Winsock ignores the first argument. The win:: prefix keeps these types
// apart from the host's of the same names.
int SelectOne(SOCKET p_s, bool p_bWrite, long p_nSeconds) {
    win::fd_set l_set;
    FdZero(&l_set);
    FdSet(p_s, &l_set);
    win::timeval l_tv{p_nSeconds, 0};
    return select(0, p_bWrite ? nullptr : &l_set, p_bWrite ? &l_set : nullptr, nullptr, &l_tv);
}

} // namespace

TEST(Winsock, CallsNeedAStartedLibrary) {
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSANOTINITIALISED));
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSANOTINITIALISED));
    WSADATA l_data;
    // WSAStartup returns its error directly. A refused version does not count as a start: the two
    // good starts below are used up by exactly two ends.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &l_data), static_cast<int>(WSAVERNOTSUPPORTED));
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &l_data), 0);
    EXPECT_EQ(l_data.wVersion, MAKEWORD(2, 2));
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 1), &l_data), 0);
    EXPECT_EQ(l_data.wVersion, MAKEWORD(2, 1));
    // Two starts need two ends.
    EXPECT_EQ(WSACleanup(), 0);
    // One start is still open, so sockets can be made.
    SOCKET l_s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(l_s, INVALID_SOCKET);
    EXPECT_EQ(closesocket(l_s), 0);
    EXPECT_EQ(closesocket(l_s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENOTSOCK));
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    // An end without a start fails.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSANOTINITIALISED));
}

TEST(Winsock, EveryConnectGoesThroughTheMap) {
    LoopbackPeer l_peer({});
    // The second entry is appended to the text NetworkIni returns, so it relies on that text
    // ending inside the section with the address map.
    qvtest::TestMachine l_machine(l_peer.NetworkIni("10.10.10.1:502") +
                                  "127.0.0.1:7000=127.0.0.1:" + std::to_string(l_peer.Port()) +
                                  "\n");
    Started l_started;
    FakeTime l_time;
    struct Case {
        const char* address;
        WORD port;
        int error;
    };
    const Case l_cases[] = {
        {"10.10.10.1", 502, 0},
        {"127.0.0.1", 7000, 0}, // the PC's own loopback is mapped like any address
        {"10.10.10.1", 503, static_cast<int>(WSAECONNREFUSED)},
        {"127.0.0.1", static_cast<WORD>(l_peer.Port()), static_cast<int>(WSAECONNREFUSED)},
        {"10.10.10.2", 502, static_cast<int>(WSAEHOSTUNREACH)},
    };
    for (const auto& c : l_cases) {
        SOCKET l_s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(l_s, INVALID_SOCKET);
        int l_nResult = Connect(l_s, c.address, c.port);
        // The error is read before closesocket, which could replace it.
        EXPECT_EQ(l_nResult == 0 ? 0 : WSAGetLastError(), c.error) << c.address << ":" << c.port;
        closesocket(l_s);
    }
    EXPECT_EQ(l_time.Ms(), 0u); // refusals come at once
}

TEST(Winsock, APeerThatDropsEverythingNeverAnswers) {
    qvtest::TestMachine l_machine("[Network]\n10.10.10.9:2003=drop\n");
    Started l_started;
    FakeTime l_time;
    SOCKET l_s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(Connect(l_s, "10.10.10.9", 2003), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAETIMEDOUT));
    // The blocking connect moves the fake clock by 21 seconds, so the test itself does not wait.
    EXPECT_EQ(l_time.Ms(), 21000u); // Windows' own connect time-out, on the machine clock
    closesocket(l_s);

    l_s = socket(AF_INET, SOCK_STREAM, 0);
    ULONG l_nOn = 1;
    ASSERT_EQ(ioctlsocket(l_s, FIONBIO, &l_nOn), 0);
    EXPECT_EQ(Connect(l_s, "10.10.10.9", 2003), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEWOULDBLOCK));
    // The pending connect never makes the socket writable, so select uses its full 60 seconds:
    // 21000 + 60000 = 81000 ms on the clock.
    EXPECT_EQ(SelectOne(l_s, true, 60), 0);
    EXPECT_EQ(l_time.Ms(), 81000u);
    // Starting at -1 shows that the call really wrote the 0. No error is stored: the connect is
    // still pending, which is why the next one gets WSAEALREADY.
    int l_nError = -1, l_nLen = sizeof l_nError;
    ASSERT_EQ(getsockopt(l_s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&l_nError), &l_nLen),
              0);
    EXPECT_EQ(l_nError, 0);
    EXPECT_EQ(Connect(l_s, "10.10.10.9", 2003), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEALREADY));
    closesocket(l_s);
}

TEST(Winsock, BytesGoBothWaysAndAClosedPeerGivesAReset) {
    // The peer's steps run in order. It answers only after five bytes, so "hello" has fully
    // arrived by the time "world" can be read.
    LoopbackPeer l_peer(
        {LoopbackPeer::Read(5), LoopbackPeer::Send("world"), LoopbackPeer::Close()});
    qvtest::TestMachine l_machine(l_peer.NetworkIni("10.10.10.1:502"));
    Started l_started;
    SOCKET l_s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(Connect(l_s, "10.10.10.1", 502), 0);
    EXPECT_EQ(Connect(l_s, "10.10.10.1", 502), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEISCONN));
    EXPECT_EQ(send(l_s, "hello", 5, 0), 5);
    // Waits up to five seconds for the answer, so a slow peer does not block recv without end.
    ASSERT_EQ(SelectOne(l_s, false, 5), 1);
    char l_buf[16] = {};
    // The zeroed 16 byte buffer leaves a terminator after the five bytes for the string comparison
    // below.
    EXPECT_EQ(recv(l_s, l_buf, sizeof l_buf, 0), 5);
    EXPECT_STREQ(l_buf, "world");
    EXPECT_EQ(recv(l_s, l_buf, sizeof l_buf, 0), 0); // the peer closed
    EXPECT_EQ(l_peer.Received(), "hello");
    // Sending on: the first send may still be taken; then the reset shows, and no signal ends
    // the process.
    int l_nResult = 0;
    for (int l_i = 0; l_i < 100 && l_nResult != SOCKET_ERROR; ++l_i)
        l_nResult = send(l_s, "more", 4, 0);
    EXPECT_EQ(l_nResult, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAECONNRESET));
    closesocket(l_s);
}

TEST(Winsock, NonBlockingSocketsWouldBlock) {
    LoopbackPeer l_peer({});
    qvtest::TestMachine l_machine(l_peer.NetworkIni("10.10.10.1:502"));
    Started l_started;
    SOCKET l_s = socket(AF_INET, SOCK_STREAM, 0);
    ULONG l_nOn = 1;
    ASSERT_EQ(ioctlsocket(l_s, FIONBIO, &l_nOn), 0);
    EXPECT_EQ(Connect(l_s, "10.10.10.1", 502), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEWOULDBLOCK));
    // Writable means the connect has finished; SO_ERROR then tells whether it succeeded, here with
    // 0.
    EXPECT_EQ(SelectOne(l_s, true, 5), 1);
    int l_nError = -1, l_nLen = sizeof l_nError;
    ASSERT_EQ(getsockopt(l_s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&l_nError), &l_nLen),
              0);
    EXPECT_EQ(l_nError, 0);
    char l_buf[8];
    // The peer sends nothing, so a non-blocking recv has to fail at once. The select with zero
    // seconds only polls and finds the same.
    EXPECT_EQ(recv(l_s, l_buf, sizeof l_buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEWOULDBLOCK));
    EXPECT_EQ(SelectOne(l_s, false, 0), 0);
    // An option the library does not know fails, although its level is the one SO_ERROR was just
    // read from.
    EXPECT_EQ(getsockopt(l_s, SOL_SOCKET, 0x1001, reinterpret_cast<char*>(&l_nError), &l_nLen),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENOPROTOOPT));
    closesocket(l_s);
}

TEST(Winsock, SelectTakesUpTo64KnownSockets) {
    qvtest::TestMachine l_machine;
    Started l_started;
    SOCKET l_s = socket(AF_INET, SOCK_STREAM, 0);
    win::fd_set l_set;
    FdZero(&l_set);
    // The values must differ, since FdSet takes a value only once. It drops the last six of the 70
    // and does not write past the array.
    for (int l_i = 0; l_i < 70; ++l_i) FdSet(l_s + 4 * static_cast<SOCKET>(l_i), &l_set);
    EXPECT_EQ(l_set.fd_count, 64u);
    // A count set by hand beyond the array's 64 entries must be refused before the entries are
    // read.
    l_set.fd_count = 65;
    win::timeval l_tv{0, 0};
    EXPECT_EQ(select(0, &l_set, nullptr, nullptr, &l_tv), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEINVAL));
    FdZero(&l_set);
    // With no socket in any set there is nothing to wait for, which is an error and not a plain
    // time-out.
    EXPECT_EQ(select(0, &l_set, nullptr, nullptr, &l_tv), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEINVAL));
    // A single value that is no open socket fails the whole call.
    FdSet(l_s + 4, &l_set);
    EXPECT_EQ(select(0, &l_set, nullptr, nullptr, &l_tv), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENOTSOCK));
    closesocket(l_s);
}

TEST(Winsock, NamesComeFromHostsTheComputerAndDottedTexts) {
    qvtest::TestMachine l_machine("[Hosts]\nCELLCTRL=10.10.10.20\nBROKEN=10.10\n");
    Started l_started;
    struct Case {
        const char* name;
        const char* address; // null: not found
    };
    // Names are matched without case. "qvtest", the computer's own name, gives loopback as long as
    // there is no live address. "broken" has an entry, but 10.10 is not a full address there,
    // although inet_addr takes short forms such as 10.1.
    const Case l_cases[] = {
        {"cellctrl", "10.10.10.20"}, {"CellCtrl", "10.10.10.20"}, {"qvtest", "127.0.0.1"},
        {"localhost", "127.0.0.1"},  {"10.1.2.3", "10.1.2.3"},    {"broken", nullptr},
        {"nowhere", nullptr},
    };
    for (const auto& c : l_cases) {
        hostent* l_pHost = gethostbyname(c.name);
        if (!c.address) {
            EXPECT_EQ(l_pHost, nullptr) << c.name;
            EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAHOST_NOT_FOUND)) << c.name;
            continue;
        }
        ASSERT_NE(l_pHost, nullptr) << c.name;
        EXPECT_EQ(l_pHost->h_addrtype, AF_INET);
        EXPECT_EQ(l_pHost->h_length, 4);
        ULONG l_n = 0;
        // The list holds raw bytes in network order, the same order inet_addr returns, so the
        // copied number compares directly. The null after it shows that there is exactly one
        // address.
        std::memcpy(&l_n, l_pHost->h_addr_list[0], 4);
        EXPECT_EQ(l_n, inet_addr(c.address)) << c.name;
        EXPECT_EQ(l_pHost->h_addr_list[1], nullptr);
    }
    // With a live address, the computer's name gives it.
    net::LiveAddress l_live;
    l_live.strAddress = L"192.168.5.10";
    l_live.strMask = L"255.255.255.0";
    ASSERT_EQ(net::AddLiveAddress(l_live), 0u);
    hostent* l_pHost = gethostbyname("QVTEST");
    ASSERT_NE(l_pHost, nullptr);
    ULONG l_n = 0;
    std::memcpy(&l_n, l_pHost->h_addr_list[0], 4);
    EXPECT_EQ(l_n, inet_addr("192.168.5.10"));
}

TEST(Winsock, InetAddrTakesWindowsForms) {
    struct Case {
        const char* text;
        ULONG hostOrder;
    };
    const Case l_cases[] = {
        {"10.10.10.1", 0x0A0A0A01},  {"10.1", 0x0A000001},       {"10.1.258", 0x0A010102},
        {"0x7f.1", 0x7F000001},      {"010.0.0.1", 0x08000001},  {"167772161", 0x0A000001},
        {"256.1.1.1", INADDR_NONE},  {"1.2.3.256", INADDR_NONE}, {"1.2.3.4.5", INADDR_NONE},
        {"1..2", INADDR_NONE},       {"", INADDR_NONE},          {"abc", INADDR_NONE},
        {"09.1.1.1", INADDR_NONE},   {"1.2.3.4 ", INADDR_NONE},  {"0x", INADDR_NONE},
        {"4294967296", INADDR_NONE},
    };
    // The table is in host order for reading, hence htonl. INADDR_NONE is all ones and is compared
    // as it stands.
    for (const auto& c : l_cases)
        EXPECT_EQ(inet_addr(c.text), c.hostOrder == INADDR_NONE ? INADDR_NONE : htonl(c.hostOrder))
            << c.text;
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}
