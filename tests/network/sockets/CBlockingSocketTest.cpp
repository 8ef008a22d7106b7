// The blocking sockets over a peer of the test's own on 127.0.0.1: sends, receives, lines, and
// the exceptions of each failure.

#include "network/sockets/CBlockingSocket.h"
#include "network/sockets/CBlockingSocketException.h"
#include "network/sockets/CHttpBlockingSocket.h"
#include "tests/network/NetworkMachine.h"
#include "tests/support/HostProcesses.h"
#include "tests/support/LoopbackPeer.h"
#include "win/core/Errors.h"
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using qvtest::LoopbackPeer;

namespace {

// What an exchange threw: "" when nothing, else the operation and its code.
struct Thrown {
    std::string strOperation;
    int nCode = 0;
};

// Runs the exchange and turns a thrown socket exception into plain values. An exception of another
// type is not caught and passes through to the test.
Thrown Catch(const std::function<void()>& p_exchange) {
    Thrown l_thrown;
    try {
        p_exchange();
    } catch (net::CBlockingSocketException* p_pEx) {
        l_thrown.strOperation = win::text::WideToUtf8(p_pEx->GetOperation());
        l_thrown.nCode = p_pEx->GetErrorCode();
        // The sockets throw a pointer, and whoever catches it has to give the object back.
        // Operation and code are copied out first, since the object is gone afterwards.
        p_pEx->Delete();
    }
    return l_thrown;
}

// The socket must exist before Connect, and the lookup must have filled the address. Each step
// reports failure by throwing, so callers wrap this in Catch.
void Open(net::CBlockingSocket& p_socket, const char* p_pszHost, unsigned short p_nPort) {
    net::SocketAddress l_address;
    p_socket.Create();
    net::CBlockingSocket::GetHostByName(l_address, p_pszHost, p_nPort);
    p_socket.Connect(l_address);
}

// One exchange seen from both ends: the peer plays the script while the client's part runs. What
// the client noted before an exception counts too, so a case can expect both notes and a thrown
// operation.
struct Case {
    const char* name;
    std::vector<LoopbackPeer::Step> script;
    // The client's part on the connected socket; it notes what it saw.
    std::function<void(net::CHttpBlockingSocket&, std::vector<std::string>&)> exchange;
    std::vector<std::string> seen;
    const char* thrown;   // "" for none
    std::string received; // by the peer
};

// Reads one line and gives it as length, colon and bytes, so that "ab\r\n" becomes "4:ab\r\n" and
// one comparison covers both the count and the text.
std::string Line(net::CHttpBlockingSocket& p_socket, int p_nMaximum) {
    std::vector<char> l_buf(static_cast<size_t>(p_nMaximum) + 8, '#');
    int l_n = p_socket.ReadHttpHeaderLine(l_buf.data(), p_nMaximum, 5);
    // The buffer starts full of '#', so a zero at this place was written by the reader. With a
    // maximum of 260 the longest line has 259 bytes and its terminator takes the last place.
    EXPECT_EQ(l_buf[static_cast<size_t>(l_n)], '\0');
    return std::to_string(l_n) + ":" + std::string(l_buf.data(), static_cast<size_t>(l_n));
}

} // namespace

TEST(CBlockingSocket, ExchangesWithAPeer) {
    const std::string l_strLong(299, 'x');
    const Case l_cases[] = {
        {"send",
         {LoopbackPeer::Read(3)},
         [](auto& s, auto& r) { r.push_back(std::to_string(s.Send("abc", 3, 5))); },
         {"3"},
         "",
         "abc"},
        {"write",
         {LoopbackPeer::Read(200000)},
         [](auto& s, auto& r) {
             // A single send may take fewer bytes than asked. The full count returned and the
             // peer's own copy together show that Write carried on to the end.
             std::string l_str(200000, 'w');
             r.push_back(std::to_string(s.Write(l_str.data(), 200000, 5)));
         },
         {"200000"},
         "",
         std::string(200000, 'w')},
        {"receive time-out",
         {},
         [](auto& s, auto&) {
             char l_buf[8];
             // The peer's script is empty, so nothing arrives and the wait ends in an exception
             // before anything is noted.
             s.Receive(l_buf, sizeof l_buf, 1);
         },
         {},
         "Receive timeout",
         ""},
        {"closing peer",
         {LoopbackPeer::Send("ab"), LoopbackPeer::Close()},
         [](auto& s, auto& r) {
             char l_buf[8];
             r.push_back(std::to_string(s.Receive(l_buf, sizeof l_buf, 5)));
             // The peer's orderly close is reported as a length of 0, not as an exception.
             r.push_back(std::to_string(s.Receive(l_buf, sizeof l_buf, 5)));
         },
         {"2", "0"},
         "",
         ""},
        // Two lines in one segment: the second is taken without receiving again, although the
        // peer has gone.
        {"two lines in one segment",
         {LoopbackPeer::Send("ab\r\ncd\n"), LoopbackPeer::Close()},
         [](auto& s, auto& r) {
             r.push_back(Line(s, 260));
             r.push_back(Line(s, 260));
             // The buffer is used up and the peer has closed, so this read throws and the notes
             // stay at two lines.
             r.push_back(Line(s, 260));
         },
         {"4:ab\r\n", "3:cd\n"},
         "ReadHeaderLine",
         ""},
        {"line over segments",
         {LoopbackPeer::Send("hel"), LoopbackPeer::Pause(50), LoopbackPeer::Send("lo\n")},
         [](auto& s, auto& r) { r.push_back(Line(s, 260)); },
         {"6:hello\n"},
         "",
         ""},
        {"300 bytes read with 260",
         {LoopbackPeer::Send(l_strLong + "\nnext\n")},
         [](auto& s, auto& r) {
             // The 299 characters and the line feed make 300 bytes. With a maximum of 260 the
             // reader keeps 259 and drops the other 41, line feed included, so that the next read
             // starts cleanly at "next".
             r.push_back(Line(s, 260));
             r.push_back(Line(s, 260));
         },
         {"259:" + std::string(259, 'x'), "5:next\n"},
         "",
         ""},
        {"1000 bytes without line feed",
         {LoopbackPeer::Send(std::string(1000, 'y'))},
         [](auto& s, auto& r) { r.push_back(Line(s, 260)); },
         {},
         "ReadHeaderLine",
         ""},
    };
    for (const auto& c : l_cases) {
        // The peer comes first, because the machine's network map is taken from it.
        LoopbackPeer l_peer(c.script);
        qvtest::NetworkMachine l_net(l_peer.NetworkIni("10.10.10.20:2003"));
        net::CHttpBlockingSocket l_socket;
        // Kept outside the exchange, so that notes made before an exception survive it.
        std::vector<std::string> l_seen;
        Thrown l_thrown = Catch([&] {
            Open(l_socket, "10.10.10.20", 2003);
            c.exchange(l_socket, l_seen);
        });
        EXPECT_EQ(l_thrown.strOperation, c.thrown) << c.name;
        EXPECT_EQ(l_seen, c.seen) << c.name;
        l_socket.Close();
        // The peer takes in bytes at its own pace, so its copy is polled for and not looked at
        // once.
        EXPECT_TRUE(qvtest::WaitUntil([&] { return l_peer.Received() == c.received; })) << c.name;
        if (std::string(c.name) == "300 bytes read with 260") {
            EXPECT_TRUE(l_net.Logged("Line of 300 bytes cut to 259"));
        }
    }
}

TEST(CBlockingSocket, AConnectEndsAsTheMapSays) {
    qvtest::NetworkMachine l_net("[Network]\n10.10.10.9:2003=drop\n");
    struct Case {
        const char* host;
        const char* thrown;
        int code;
        win::ULONGLONG clockMs; // after the call
    };
    const Case l_cases[] = {
        {"10.10.10.8", "Connect", static_cast<int>(win::WSAEHOSTUNREACH), 0},
        {"nowhere", "GetHostByName", static_cast<int>(win::WSAHOST_NOT_FOUND), 0},
        {"10.10.10.9", "Connect", static_cast<int>(win::WSAETIMEDOUT), 21000}, // Windows' time-out
    };
    for (const auto& c : l_cases) {
        net::CBlockingSocket l_socket;
        Thrown l_thrown = Catch([&] { Open(l_socket, c.host, 2003); });
        EXPECT_EQ(l_thrown.strOperation, c.thrown) << c.host;
        EXPECT_EQ(l_thrown.nCode, c.code) << c.host;
        // The clock runs on from row to row, so these are absolute times. The row that takes 21000
        // ms has to stay last, or the rows after it would start from there.
        EXPECT_EQ(l_net.ClockMs(), c.clockMs) << c.host;
    }
    // Each exception left its line.
    EXPECT_TRUE(l_net.Logged("net::CBlockingSocketException::CBlockingSocketException"));
    // The log carries the numeric codes: 10065 is WSAEHOSTUNREACH and 11001 is WSAHOST_NOT_FOUND.
    EXPECT_TRUE(l_net.Logged("Error 10065: Connect"));
    EXPECT_TRUE(l_net.Logged("Error 11001: GetHostByName"));
}

TEST(CBlockingSocketException, NamesTheOperationAndItsCode) {
    qvtest::NetworkMachine l_net;
    struct Case {
        int code;
        win::UINT size;
        const wchar_t* text;
    };
    // The size counts the terminator: 8 leaves room for the seven letters of "Connect", and 1 for
    // the terminator alone. A code of 0 leaves out the number.
    const Case l_cases[] = {
        {10061, 100, L"Connect error #10061"},
        {0, 100, L"Connect error"},
        {10061, 8, L"Connect"},
        {10061, 1, L""},
    };
    for (const auto& c : l_cases) {
        // The exception is given only the operation and picks up its code from the last socket
        // error, so that has to be set before it is made.
        win::WSASetLastError(c.code);
        auto* l_pEx = new net::CBlockingSocketException("Connect");
        wchar_t l_sz[128];
        std::fill(std::begin(l_sz), std::end(l_sz), L'#');
        EXPECT_EQ(l_pEx->GetErrorMessage(l_sz, c.size), win::TRUE);
        EXPECT_EQ(std::wstring(l_sz), c.text) << c.size;
        // The first place past the given size must still hold its filler, which shows that nothing
        // was written beyond the caller's limit. The array of 128 keeps index 100 in range.
        EXPECT_EQ(l_sz[c.size], L'#');
        l_pEx->Delete();
    }
}

TEST(CHttpBlockingSocket, ANewSocketStartsWithoutTheLastExchangesBytes) {
    LoopbackPeer l_peer({LoopbackPeer::Send("abc\nrest"), LoopbackPeer::Close()});
    qvtest::NetworkMachine l_net(l_peer.NetworkIni("10.10.10.20:2003"));
    // One object serves both passes on purpose. The first leaves "rest" unread, and if that were
    // kept, the second would give "8:restabc\n" instead of "4:abc\n".
    net::CHttpBlockingSocket l_socket;
    for (int l_i = 0; l_i < 2; ++l_i) {
        std::string l_strLine;
        Thrown l_thrown = Catch([&] {
            Open(l_socket, "10.10.10.20", 2003);
            l_strLine = Line(l_socket, 260);
        });
        EXPECT_EQ(l_thrown.strOperation, "");
        EXPECT_EQ(l_strLine, "4:abc\n") << l_i;
        l_socket.Close();
    }
}

TEST(CBlockingSocket, ASecondCreateClosesTheFirstSocket) {
    qvtest::NetworkMachine l_net;
    net::CBlockingSocket l_socket;
    l_socket.Create();
    win::SOCKET l_hFirst = l_socket.GetSocket();
    l_socket.Create();
    // Besides showing a new socket, this makes sure that the closesocket below is aimed at the old
    // handle and not at the live one.
    EXPECT_NE(l_socket.GetSocket(), l_hFirst);
    // Closing the first handle again must fail as not a socket, which shows that the second Create
    // had already closed it.
    EXPECT_EQ(win::closesocket(l_hFirst), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), static_cast<int>(win::WSAENOTSOCK));
    l_socket.Close();
    // A closed socket object holds 0, not INVALID_SOCKET.
    EXPECT_EQ(l_socket.GetSocket(), 0u);
}
