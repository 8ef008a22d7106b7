// The ping over the emulated echo: who answers, after how long on the machine clock, and the
// last error of each failure.

#include "network/sockets/IcmpPing.h"
#include "tests/network/NetworkMachine.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/net/Echo.h"
#include "win/net/NetworkState.h"
#include "win/net/Winsock.h"
#include "win/process/Threads.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char* const kNetwork = "[Network]\n"
                             "10.10.10.1:21=127.0.0.1:40021\n"
                             "[Hosts]\n"
                             "CELLCTRL=10.10.10.20\n"
                             "[Ping]\n"
                             "10.10.10.20=answer 4\n"
                             "10.10.10.31=silent\n"
                             "10.10.10.32=unreachable\n"
                             "10.10.10.33=noise 2\n";

} // namespace

TEST(IcmpPing, AnswersAndFailuresAsTheHostsBehave) {
    qvtest::NetworkMachine l_net(kNetwork);
    win::net::LiveAddress l_live;
    l_live.strAddress = L"192.168.5.10";
    l_live.strMask = L"255.255.255.0";
    ASSERT_EQ(win::net::AddLiveAddress(l_live), 0u);
    struct Case {
        const wchar_t* host;
        win::BYTE size;
        bool answered;
        const char* from;      // when answered
        win::ULONG ms;         // round trip, or the wait until the failure
        win::DWORD error;      // when not answered
        bool filtered = false; // the process token is a filtered administrator's from here on
    };
    const Case l_cases[] = {
        // The PC itself: its own request comes back first and is passed over.
        {L"127.0.0.1", 32, true, "127.0.0.1", 0, 0},
        {L"192.168.5.10", 32, true, "192.168.5.10", 0, 0},
        {L"10.10.10.1", 32, true, "10.10.10.1", 1, 0},   // a host with a mapped port
        {L"cellctrl", 32, true, "10.10.10.20", 4, 0},    // by its name
        {L"10.10.10.33", 32, true, "10.10.10.33", 2, 0}, // a reply to someone else first
        {L"10.10.10.31", 32, false, nullptr, 5000, win::WSAETIMEDOUT},
        {L"10.10.10.99", 32, false, nullptr, 5000, win::WSAETIMEDOUT},
        {L"10.10.10.32", 32, false, nullptr, 0, win::ERROR_UNEXP_NET_ERR},
        {L"10.10.10.20", 7, false, nullptr, 0, win::WSAENOBUFS},          // nothing sent
        {L"no.such.host", 32, false, nullptr, 0, win::WSAHOST_NOT_FOUND}, // no socket opened
        // A raw socket needs an administrator's token.
        {L"127.0.0.1", 32, false, nullptr, 0, win::WSAEACCES, true},
    };
    for (const auto& c : l_cases) {
        if (c.filtered)
            l_net.m_machine.Reconfigure(kNetwork + std::string("[Machine]\nFilteredToken=1\n"));
        const win::ULONGLONG l_nStart = l_net.ClockMs();
        net::IcmpPing::Reply l_reply;
        bool l_bAnswered = net::IcmpPing::Ping(c.host, l_reply, 5000, c.size);
        const std::string l_strHost = win::text::WideToUtf8(c.host);
        EXPECT_EQ(l_bAnswered, c.answered) << l_strHost;
        if (c.answered) {
            EXPECT_EQ(l_reply.nAddress, win::inet_addr(c.from)) << l_strHost;
            EXPECT_EQ(l_reply.nRoundTripMs, c.ms) << l_strHost;
        } else {
            EXPECT_EQ(win::GetLastError(), c.error) << l_strHost;
            EXPECT_EQ(l_net.ClockMs() - l_nStart, c.ms) << l_strHost;
        }
    }
}

TEST(IcmpPing, TheRequestHasItsExactBytes) {
    qvtest::NetworkMachine l_net;
    auto l_request = net::IcmpPing::BuildRequest(32);
    ASSERT_EQ(l_request.size(), 44u);
    EXPECT_EQ(l_request[0], 8);
    EXPECT_EQ(l_request[1], 0);
    EXPECT_EQ(win::net::InternetChecksum(l_request.data(), l_request.size()), 0);
    win::WORD l_nId = 0, l_nSeq = 1;
    std::memcpy(&l_nId, &l_request[4], 2);
    std::memcpy(&l_nSeq, &l_request[6], 2);
    EXPECT_EQ(l_nId, static_cast<win::WORD>(win::GetCurrentProcessId() & 0xFFFF));
    EXPECT_EQ(l_nSeq, 0);
    win::DWORD l_nTick = 1;
    std::memcpy(&l_nTick, &l_request[8], 4);
    EXPECT_EQ(l_nTick, win::GetTickCount());
    EXPECT_EQ(std::string(l_request.begin() + 12, l_request.end()), std::string(32, 'E'));
}
