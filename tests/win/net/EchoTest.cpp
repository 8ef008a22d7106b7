// The emulated ICMP echo behind a raw socket: who answers, when (on the machine clock), and in
// which bytes.

#include "win/net/Echo.h"
#include "tests/support/TestMachine.h"
#include "win/core/Errors.h"
#include "win/net/NetworkState.h"
#include "win/net/Winsock.h"
#include "win/time/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace win;

namespace {

const char* const kHosts = "[Network]\n"
                           "10.10.10.1:21=127.0.0.1:40021\n"
                           "[Ping]\n"
                           "10.10.10.30=answer 3\n"
                           "10.10.10.31=silent\n"
                           "10.10.10.32=unreachable\n"
                           "10.10.10.33=noise\n"
                           "10.10.10.1=answer 7\n";

struct Arrival {
    std::string strBytes;
    std::string strFrom;
    // Milliseconds from the send to the receipt, not a time of day.
    ULONGLONG nAtMs = 0;
};

// One echo exchange on a raw socket, on a fake clock: what arrives within the wait.
class EchoRun {
public:
    // Puts a fake clock in place of the current one and keeps the old one for the destructor. The
    // tests create the machine first, so this object is torn down before it.
    EchoRun() {
        WSADATA l_data;
        WSAStartup(MAKEWORD(2, 2), &l_data);
        m_pOld = SetClock(m_pClock);
    }
    ~EchoRun() {
        SetClock(m_pOld);
        WSACleanup();
    }

    // Builds an echo request of 8 + p_nData bytes: type 8 and code 0, the checksum at offset 2,
    // the identifier at 4, the sequence at 6, then the data. Both numbers are copied in host byte
    // order, which does no harm because the tests only compare them with the bytes that come back.
    static std::string Request(WORD p_nId, WORD p_nSeq, size_t p_nData) {
        std::string l_str(8, '\0');
        std::memcpy(&l_str[4], &p_nId, 2);
        std::memcpy(&l_str[6], &p_nSeq, 2);
        l_str.append(p_nData, 'E');
        l_str[0] = 8;
        // The sum is taken last, over the finished message with its own field still zero; any
        // later change to the bytes would make it wrong.
        WORD l_w = net::InternetChecksum(l_str.data(), l_str.size());
        std::memcpy(&l_str[2], &l_w, 2);
        return l_str;
    }

    // Sends one request on a socket of its own and gathers everything that arrives until the wait
    // is over. It does not stop at the first answer, so an unexpected extra datagram shows up in
    // the count.
    std::vector<Arrival> Send(const char* p_pszTo, const std::string& p_strBytes,
                              long p_nWaitSeconds = 5) {
        std::vector<Arrival> l_out;
        SOCKET l_s = WSASocket(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, 0);
        EXPECT_NE(l_s, INVALID_SOCKET);
        sockaddr_in l_to{};
        l_to.sin_family = AF_INET;
        l_to.sin_addr.S_un.S_addr = inet_addr(p_pszTo);
        const ULONGLONG l_nStart = GetTickCount64();
        EXPECT_EQ(sendto(l_s, p_strBytes.data(), static_cast<int>(p_strBytes.size()), 0,
                         reinterpret_cast<const sockaddr*>(&l_to), sizeof l_to),
                  static_cast<int>(p_strBytes.size()));
        // select overwrites the set with what is ready, so the set is built again on each turn.
        for (;;) {
            win::fd_set l_set;
            FdZero(&l_set);
            FdSet(l_s, &l_set);
            // The wait runs from the send, not from the last arrival. After a reply at 3 ms of
            // 5000, 4997 ms are left, which makes a timeout of 4 s and 997000 µs. With exactly 0
            // left, one more poll takes place.
            long long l_nLeft =
                p_nWaitSeconds * 1000 - static_cast<long long>(GetTickCount64() - l_nStart);
            if (l_nLeft < 0) break;
            win::timeval l_tv{static_cast<long>(l_nLeft / 1000),
                              static_cast<long>(l_nLeft % 1000) * 1000};
            // Anything but 1 ends the loop: 0 for a timeout as well as SOCKET_ERROR.
            if (select(0, &l_set, nullptr, nullptr, &l_tv) != 1) break;
            char l_buf[1024];
            sockaddr_in l_from{};
            int l_nFromLen = sizeof l_from;
            int l_n = recvfrom(l_s, l_buf, sizeof l_buf, 0, reinterpret_cast<sockaddr*>(&l_from),
                               &l_nFromLen);
            EXPECT_GT(l_n, 0);
            if (l_n <= 0) break;
            ULONG l_nFrom = ntohl(l_from.sin_addr.S_un.S_addr);
            l_out.push_back({std::string(l_buf, static_cast<size_t>(l_n)),
                             std::to_string(l_nFrom >> 24) + "." +
                                 std::to_string((l_nFrom >> 16) & 0xFF) + "." +
                                 std::to_string((l_nFrom >> 8) & 0xFF) + "." +
                                 std::to_string(l_nFrom & 0xFF),
                             GetTickCount64() - l_nStart});
        }
        closesocket(l_s);
        return l_out;
    }

    ULONGLONG Now() const { return m_pClock->TickMs(); }

private:
    std::shared_ptr<FakeClock> m_pClock = std::make_shared<FakeClock>();
    std::shared_ptr<Clock> m_pOld;
};

// Reads four octets at an offset as dotted text. Without the cast an octet such as 192 could come
// out negative where char is signed.
std::string Address(const std::string& p_str, size_t p_nAt) {
    auto l_b = [&](size_t p_i) {
        return std::to_string(static_cast<unsigned char>(p_str[p_nAt + p_i]));
    };
    return l_b(0) + "." + l_b(1) + "." + l_b(2) + "." + l_b(3);
}

// Checks the IPv4 header (20 bytes, ICMP, total length, checksum) and gives the ICMP part.
std::string Icmp(const Arrival& p_a, const char* p_pszSource, const char* p_pszDestination) {
    const std::string& l_str = p_a.strBytes;
    EXPECT_GE(l_str.size(), 28u);
    // The EXPECT above does not stop the function, so this return keeps the offsets below within
    // the string; 28 is the 20-byte IP header plus the 8-byte ICMP one.
    if (l_str.size() < 28) return "";
    // IP version 4 with a header of five 32-bit words, that is 20 bytes without options.
    EXPECT_EQ(static_cast<unsigned char>(l_str[0]), 0x45);
    EXPECT_EQ(static_cast<unsigned char>(l_str[9]), 1);
    // The length is in network order and covers header and payload: for 36 data bytes it is 20 + 8
    // + 36 = 64, the bytes 0 and 64.
    EXPECT_EQ((static_cast<unsigned char>(l_str[2]) << 8) | static_cast<unsigned char>(l_str[3]),
              static_cast<int>(l_str.size()));
    // Summing a block that includes its own correct checksum gives 0, so the field needs no
    // separate comparison.
    EXPECT_EQ(net::InternetChecksum(l_str.data(), 20), 0);
    EXPECT_EQ(Address(l_str, 12), p_pszSource);
    EXPECT_EQ(Address(l_str, 16), p_pszDestination);
    EXPECT_EQ(p_a.strFrom, p_pszSource);
    std::string l_strIcmp = l_str.substr(20);
    EXPECT_EQ(net::InternetChecksum(l_strIcmp.data(), l_strIcmp.size()), 0);
    return l_strIcmp;
}

} // namespace

TEST(Echo, ThePcItselfAnswersAtOnceAfterItsOwnRequest) {
    qvtest::TestMachine l_machine(kHosts);
    net::LiveAddress l_live;
    l_live.strAddress = L"192.168.5.10";
    l_live.strMask = L"255.255.255.0";
    ASSERT_EQ(net::AddLiveAddress(l_live), 0u);
    EchoRun l_run;
    const std::string l_strRequest = EchoRun::Request(0x1234, 0, 36);
    // Two loopback addresses and one added to the PC, each of which is both source and destination
    // of what arrives.
    for (const char* l_psz : {"127.0.0.1", "127.5.6.7", "192.168.5.10"}) {
        auto l_arrivals = l_run.Send(l_psz, l_strRequest);
        ASSERT_EQ(l_arrivals.size(), 2u) << l_psz;
        // A raw ICMP socket also sees the request sent to the PC itself, hence two arrivals with
        // the request first; remote hosts give the reply alone.
        EXPECT_EQ(Icmp(l_arrivals[0], l_psz, l_psz), l_strRequest);
        std::string l_strReply = Icmp(l_arrivals[1], l_psz, l_psz);
        ASSERT_EQ(l_strReply.size(), l_strRequest.size());
        // Type 0 is an echo reply. Type and checksum differ from the request, so the comparison
        // starts at byte 4.
        EXPECT_EQ(l_strReply[0], 0);
        EXPECT_EQ(l_strReply.substr(4), l_strRequest.substr(4)); // identifier, sequence, data
        EXPECT_EQ(l_arrivals[1].nAtMs, 0u);
    }
}

TEST(Echo, HostsAnswerAsMachineIniSays) {
    qvtest::TestMachine l_machine(kHosts +
                                  std::string("[Network]\n10.10.10.2:80=127.0.0.1:40080\n"));
    EchoRun l_run;
    const std::string l_strRequest = EchoRun::Request(0x0101, 7, 32);
    struct Case {
        const char* address;
        ULONGLONG atMs; // of the true reply; 0 with none
        size_t count;
    };
    const Case l_cases[] = {
        {"10.10.10.30", 3, 1}, {"10.10.10.1", 7, 1},  // [Ping] before the map
        {"10.10.10.2", 1, 1},                         // a mapped host, about a millisecond away
        {"10.10.10.31", 0, 0}, {"10.10.10.99", 0, 0}, // nobody there
    };
    for (const auto& c : l_cases) {
        auto l_arrivals = l_run.Send(c.address, l_strRequest);
        ASSERT_EQ(l_arrivals.size(), c.count) << c.address;
        if (!c.count) continue;
        std::string l_strReply = Icmp(l_arrivals[0], c.address, "127.0.0.1");
        EXPECT_EQ(l_strReply[0], 0) << c.address;
        EXPECT_EQ(l_strReply.substr(4), l_strRequest.substr(4)) << c.address;
        EXPECT_EQ(l_arrivals[0].nAtMs, c.atMs) << c.address;
    }

    // The router reports an unreachable host with the request's header.
    auto l_arrivals = l_run.Send("10.10.10.32", l_strRequest);
    ASSERT_EQ(l_arrivals.size(), 1u);
    std::string l_strMessage = Icmp(l_arrivals[0], "10.10.10.1", "127.0.0.1");
    // An ICMP error header of 8 bytes, the request's IP header of 20, then the first 8 bytes of
    // the request's ICMP part.
    ASSERT_EQ(l_strMessage.size(), 8u + 20u + 8u);
    // Type 3 with code 1 is "destination unreachable, host unreachable".
    EXPECT_EQ(l_strMessage[0], 3);
    EXPECT_EQ(l_strMessage[1], 1);
    // The quoted IP header starts at byte 8 and holds its destination at offset 16; its payload
    // therefore starts at 28.
    EXPECT_EQ(Address(l_strMessage, 8 + 16), "10.10.10.32");
    EXPECT_EQ(l_strMessage.substr(28), l_strRequest.substr(0, 8));

    // Noise: first a reply to someone else, then the true one.
    l_arrivals = l_run.Send("10.10.10.33", l_strRequest);
    ASSERT_EQ(l_arrivals.size(), 2u);
    // The identifier at bytes 4 and 5 is what lets a sender tell its own reply from another's.
    EXPECT_NE(Icmp(l_arrivals[0], "10.10.10.33", "127.0.0.1").substr(4, 2),
              l_strRequest.substr(4, 2));
    EXPECT_EQ(Icmp(l_arrivals[1], "10.10.10.33", "127.0.0.1").substr(4), l_strRequest.substr(4));
}

TEST(Echo, OnlyWellFormedRequestsAreAnswered) {
    qvtest::TestMachine l_machine(kHosts);
    EchoRun l_run;
    std::string l_strBadSum = EchoRun::Request(1, 0, 32);
    // Flipping one bit of the stored checksum spoils the sum and leaves the rest of the request
    // intact.
    l_strBadSum[2] = static_cast<char>(l_strBadSum[2] ^ 1);
    std::string l_strTimestamp = EchoRun::Request(1, 0, 32);
    l_strTimestamp[0] = 13;
    // The third message needs its explicit length because it contains null characters; with 3
    // bytes it is shorter than an ICMP header.
    for (const std::string& l_str : {l_strBadSum, l_strTimestamp, std::string("\x08\0\0", 3)})
        EXPECT_TRUE(l_run.Send("10.10.10.30", l_str).empty());
    EXPECT_EQ(l_run.Now(), 15000u); // three waits of 5 s, on the machine clock
}

TEST(Echo, ADatagramLargerThanTheBufferIsCut) {
    qvtest::TestMachine l_machine;
    EchoRun l_run;
    SOCKET l_s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    ASSERT_NE(l_s, INVALID_SOCKET);
    sockaddr_in l_to{};
    l_to.sin_family = AF_INET;
    l_to.sin_addr.S_un.S_addr = inet_addr("127.0.0.1");
    std::string l_strRequest = EchoRun::Request(1, 0, 32);
    ASSERT_EQ(sendto(l_s, l_strRequest.data(), static_cast<int>(l_strRequest.size()), 0,
                     reinterpret_cast<const sockaddr*>(&l_to), sizeof l_to),
              40);
    char l_buf[64] = {};
    // A marker just past the 10 bytes offered, to show that nothing is written beyond them.
    l_buf[10] = 'x';
    // The first datagram is the request itself, 20 + 40 = 60 bytes. The call fails, yet the part
    // that fits is delivered, as the first byte shows.
    EXPECT_EQ(recvfrom(l_s, l_buf, 10, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEMSGSIZE));
    EXPECT_EQ(l_buf[0], 0x45);
    EXPECT_EQ(l_buf[10], 'x');
    EXPECT_EQ(send(l_s, "x", 1, 0), SOCKET_ERROR); // a raw socket has no destination of its own
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENOTCONN));
    closesocket(l_s);
}
