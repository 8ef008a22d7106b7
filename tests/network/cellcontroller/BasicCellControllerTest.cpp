// The call engine against the test controller: requests as the controller checks them,
// replies however they arrive, calls that fail at once or at their limit, and workers that
// outlive their caller.

#include "network/cellcontroller/BasicCellController.h"
#include "network/cellcontroller/GetXmlData.h"
#include "network/cellcontroller/RPCXmlCall.h"
#include "tests/network/cellcontroller/CellMachine.h"
#include "tests/support/HostProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using qvtest::CellControllerPeer;
using qvtest::CellMachine;
using Reply = CellControllerPeer::Reply;

namespace {

constexpr const char* kStatusRequest =
    "<?xml version=\"1.0\"?>\r\n"
    "<methodCall>\r\n"
    "<methodName>GetPrgStatus</methodName>\r\n"
    "<params>\r\n"
    "<param><value><string>h&amp;1&lt;2</string></value></param>\r\n"
    "</params>\r\n"
    "</methodCall>\r\n";

// The controller at 10.10.10.20:2003; calls of p_nCallSeconds, socket waits of
// p_nSocketSeconds (real time).
void Aim(Wiren::BasicCellController& p_controller, int p_nCallSeconds = 60,
         int p_nSocketSeconds = 2) {
    p_controller.SetHost(L"10.10.10.20");
    p_controller.SetPort(2003);
    p_controller.SetTimeouts(p_nCallSeconds, p_nSocketSeconds);
}

double SecondsSince(std::chrono::steady_clock::time_point p_start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - p_start).count();
}

} // namespace

TEST(BasicCellController, SendsRequestsTheControllerTakes) {
    CellControllerPeer l_peer({{"StartPrg", {Reply::Strings({"Started", "h&1<2"})}},
                               {"GetPrgStatus", {Reply::Status(1)}},
                               {"GetBackupDir", {Reply::Strings({})}}});
    CellMachine l_machine(PeersIni(l_peer, nullptr));
    Wiren::BasicCellController l_controller;
    Aim(l_controller);

    // A call without parameters.
    Wiren::RPCXmlCall l_call;
    l_call.SetMethodName(L"GetBackupDir");
    l_controller.Call(l_call.GetCallText(), 60);
    EXPECT_TRUE(l_controller.IsComplete());

    ASSERT_TRUE(l_controller.StartPrg(L"Archive \x00C4.vbs", L"a&b", 300));
    // The handle the controller gave, markup and all, goes back escaped.
    EXPECT_EQ(l_controller.GetPrgStatus(), 1);

    const auto l_requests = l_peer.Requests();
    ASSERT_EQ(l_requests.size(), 3u);
    for (const auto& l_request : l_requests) EXPECT_TRUE(l_request.bOk) << l_request.strWhy;
    EXPECT_EQ(l_requests[0].strMethod, "GetBackupDir");
    EXPECT_TRUE(l_requests[0].params.empty());
    EXPECT_NE(l_requests[0].strRaw.find("<params>\r\n</params>\r\n"), std::string::npos);
    EXPECT_EQ(l_requests[1].strMethod, "StartPrg");
    EXPECT_EQ(l_requests[1].params,
              (std::vector<std::string>{"Archive \xC3\x84.vbs", "300", "a&b"}));
    EXPECT_NE(l_requests[1].strRaw.find("<string>Archive \xC4.vbs</string>"), std::string::npos);
    EXPECT_EQ(l_requests[2].params, std::vector<std::string>{"h&1<2"});
    EXPECT_EQ(l_requests[2].strRaw, kStatusRequest);
}

TEST(BasicCellController, TakesAReplyHoweverItArrives) {
    const std::string l_strLong(2000, 'L');
    struct Case {
        const char* name;
        Reply reply;
        std::wstring first;
    };
    const Case l_cases[] = {
        {"in pieces of 7 bytes", Reply::Strings({"Success"}).Segments(7, 2), L"Success"},
        {"a line at a time", Reply::Strings({"Success"}).LineByLine(30), L"Success"},
        {"a 2,000-byte line", Reply::Strings({l_strLong}), std::wstring(2000, L'L')},
        {"all on one line", Reply::Strings({l_strLong}).OneLine(), std::wstring(2000, L'L')},
        {"Windows-1252", Reply::Strings({"J\xC3\xBCrgen \xE2\x82\xAC"}), L"J\x00FCrgen \x20AC"},
        {"after a pause", Reply::Strings({"Success"}).Delay(300), L"Success"},
    };
    for (const auto& c : l_cases) {
        SCOPED_TRACE(c.name);
        CellControllerPeer l_peer({{"GetPrgResponse", {c.reply}}});
        CellMachine l_machine(PeersIni(l_peer, nullptr));
        Wiren::BasicCellController l_controller;
        Aim(l_controller);
        ASSERT_TRUE(l_controller.GetPrgResponse());
        EXPECT_FALSE(l_controller.IsFailed());
        EXPECT_EQ(
            GetXmlData(l_controller.GetResponse(), Wiren::BasicCellController::kResultString1),
            c.first);
    }
}

TEST(BasicCellController, FailsAtOnceWhenThePeerEndsTheReplyShort) {
    for (const char* l_pszEnd : {"close-before-tag", "close-half"}) {
        SCOPED_TRACE(l_pszEnd);
        CellControllerPeer l_peer({{"GetPrgStatus", {Reply::Status(3).End(l_pszEnd)}}});
        CellMachine l_machine(PeersIni(l_peer, nullptr));
        Wiren::BasicCellController l_controller;
        Aim(l_controller, 60);
        EXPECT_EQ(l_controller.GetPrgStatus(), -1);
        EXPECT_TRUE(l_controller.IsFailed());
        EXPECT_EQ(l_controller.GetResponse(), L"");
        // Polled until the failure, not for the minute.
        EXPECT_LT(l_machine.SleptMs(), 30000u);
        EXPECT_TRUE(l_machine.Logged("before the reply's closing tag"));
    }
}

TEST(BasicCellController, FailsAtOnceWithoutAPeer) {
    CellMachine l_machine("");
    Wiren::BasicCellController l_controller;
    Aim(l_controller, 60);
    EXPECT_FALSE(l_controller.StartPrg(L"x.vbs", L"00042", 300));
    EXPECT_TRUE(l_controller.IsFailed());
    EXPECT_LT(l_machine.SleptMs(), 30000u);
}

TEST(BasicCellController, GivesUpOnASilentPeerAtTheLimit) {
    CellControllerPeer l_peer({{"GetPrgStatus", {Reply::Status(3).End("silent-before-tag")}}});
    CellMachine l_machine(PeersIni(l_peer, nullptr));
    Wiren::BasicCellController l_controller;
    Aim(l_controller, 3, 1);
    EXPECT_EQ(l_controller.GetPrgStatus(), -1);
    EXPECT_FALSE(l_controller.IsComplete());
    // The worker's receive waits its second of real time, then the call has failed.
    EXPECT_TRUE(qvtest::WaitUntil([&] { return l_controller.IsFailed(); }));
    EXPECT_TRUE(l_machine.Logged("Receive timeout"));
}

TEST(BasicCellController, AWorkerPastItsCallersLimitHoldsTheNextCallBack) {
    // The first reply comes after a second of real time, long after the caller's two polls.
    CellControllerPeer l_peer({{"GetPrgStatus", {Reply::Status(1).Delay(1000), Reply::Status(3)}}});
    CellMachine l_machine(PeersIni(l_peer, nullptr));
    Wiren::BasicCellController l_controller;
    Aim(l_controller, 2, 2);
    const auto l_start = std::chrono::steady_clock::now();
    EXPECT_EQ(l_controller.GetPrgStatus(), -1);

    // The next call waits for that worker: one request answered at a time, and its own reply.
    EXPECT_EQ(l_controller.GetPrgStatus(), 3);
    EXPECT_GE(SecondsSince(l_start), 1.0);
    EXPECT_EQ(l_peer.Requests().size(), 2u);
    EXPECT_EQ(l_peer.MostConcurrent(), 1);
}

TEST(BasicCellController, TheDestructorWaitsForARunningWorker) {
    CellControllerPeer l_peer({{"GetPrgStatus", {Reply::Status(1).Delay(1000)}}});
    CellMachine l_machine(PeersIni(l_peer, nullptr));
    auto l_start = std::chrono::steady_clock::now();
    {
        Wiren::BasicCellController l_controller;
        Aim(l_controller, 2, 2);
        EXPECT_EQ(l_controller.GetPrgStatus(), -1);
    }
    // Gone only once its worker had the late reply and closed the socket.
    EXPECT_GE(SecondsSince(l_start), 1.0);
}

TEST(BasicCellController, AWorkerGivesUpOnADribblingPeerAtTheCallsLimit) {
    // A line every 1.5 s, each within the 3 s socket wait: the reply would take 10 s.
    CellControllerPeer l_peer({{"GetPrgStatus", {Reply::Status(3).LineByLine(1500)}}});
    CellMachine l_machine(PeersIni(l_peer, nullptr));
    Wiren::BasicCellController l_controller;
    Aim(l_controller, 2, 3);
    const auto l_start = std::chrono::steady_clock::now();
    EXPECT_EQ(l_controller.GetPrgStatus(), -1);
    EXPECT_TRUE(qvtest::WaitUntil([&] { return l_controller.IsFailed(); }));
    EXPECT_LT(SecondsSince(l_start), 5.0);
    EXPECT_FALSE(l_controller.IsComplete());
}
