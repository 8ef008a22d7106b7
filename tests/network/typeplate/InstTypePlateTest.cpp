// The type plate reader against the libmodbus peer: what each reply gives, what reaches the
// application profile, the request byte for byte, and the exchanges that fail.

#include "network/typeplate/InstTypePlate.h"
#include "tests/network/typeplate/PlateMachine.h"
#include "tests/support/HostProcesses.h"
#include "tests/support/TypePlatePeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using qvtest::kPlateData;
using qvtest::PlateMachine;
using qvtest::TypePlatePeer;

namespace {

// Runs the type plate reader against a loopback peer that plays one kind of reply, then compares
// the reader's values, the application profile and the log. Aim gives a reader its address, port
// and time-out, Start connects, and a worker does the rest, so results are read only once
// IsFinished turns true. The peer is made before the machine, whose network map comes from it.
// Further tests cover a refused connection, a reader used again and one destroyed while its reply
// is outstanding.
void Aim(Wiren::InstTypePlate& p_plate) {
    p_plate.SetAddress(L"172.16.17.4");
    p_plate.SetPort(502);
    p_plate.SetTimeout(1);
}

// What the reader gives, and what it wrote to the application profile ("(none)": nothing).
struct Outcome {
    bool bValid;
    const wchar_t* address;
    const wchar_t* komission;
    const wchar_t* profileAddress;
    const wchar_t* profileKomission;
};
// Each address register holds two octets, low byte first: 0x10AC gives 172 and 16, 0x1100 gives 0
// and 17. The commission 0x0102 is 258, padded to five digits.
const Outcome kData = {true, L"172.16.0.17", L"00258", L"172.16.0.17", L"00258"};
// The reply is whole, so the profile gets its address and 00000, yet the reader itself is not
// valid and gives an empty address.
const Outcome kCommissionZero = {false, L"", L"00000", L"172.16.0.17", L"00000"};
// A failed exchange leaves the profile alone, so both entries read as the default "(none)".
const Outcome kNothing = {false, L"", L"00000", L"(none)", L"(none)"};

struct Case {
    const char* name;
    TypePlatePeer::Options peer;
    Outcome outcome;
    const char* logged; // what it gave, or why it failed
};

// The request asks for ten registers from 0 on. A peer that holds only 5 answers with exception 2,
// the Modbus code for an illegal data address.
const Case kCases[] = {
    {"a plate with data", {kPlateData, 10, ""}, kData, "commission 00258"},
    {"a reply in two pieces", {kPlateData, 10, "split"}, kData, "commission 00258"},
    {"commission 0", {{{5, 0x10AC}, {6, 0x1100}}, 10, ""}, kCommissionZero, "commission 00000"},
    {"exception reply of a smaller map",
     {kPlateData, 5, ""},
     kNothing,
     "reply refused: function 0x84 (exception 2)"},
    {"24 bytes, then closed",
     {kPlateData, 10, "short"},
     kNothing,
     "closed the connection after 24 bytes"},
    {"transaction 1", {kPlateData, 10, "transaction"}, kNothing, "reply refused: transaction 1"},
    {"byte count 18", {kPlateData, 10, "count"}, kNothing, "reply refused: byte count 18"},
    {"silence", {kPlateData, 10, "silence"}, kNothing, "Receive timeout"},
    {"closed at once", {kPlateData, 10, "close"}, kNothing, "closed the connection after 0 bytes"},
};

} // namespace

TEST(InstTypePlate, EachReplyGivesItsDataOrNone) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TypePlatePeer l_peer(c.peer);
        // Each row gets a new machine. The rows that expect "(none)" rely on it starting without
        // the entries that earlier rows wrote.
        PlateMachine l_machine(l_peer.NetworkIni());
        Wiren::InstTypePlate l_plate;
        Aim(l_plate);
        EXPECT_FALSE(l_plate.IsFinished());
        // True says only that the connection was made. Even the silent peer gets this far, and its
        // failure shows up later, in the worker.
        ASSERT_TRUE(l_plate.Start());
        ASSERT_TRUE(qvtest::WaitUntil([&] { return l_plate.IsFinished(); }));
        EXPECT_EQ(l_plate.IsValid(), c.outcome.bValid);
        EXPECT_EQ(l_plate.GetIpAddress(), c.outcome.address);
        EXPECT_EQ(l_plate.GetKomission(), c.outcome.komission);
        EXPECT_EQ(PlateMachine::Profile(L"IpAddress"), c.outcome.profileAddress);
        EXPECT_EQ(PlateMachine::Profile(L"Komission"), c.outcome.profileKomission);
        EXPECT_TRUE(l_machine.Logged(c.logged)) << c.logged;
        // Exactly one request in each row: a refused, cut off or missing reply is not asked for
        // again.
        EXPECT_EQ(l_peer.Requests(), std::vector<std::string>{qvtest::kPlateRequestHex});
    }
}

TEST(InstTypePlate, AConnectionThatFailsEndsTheExchangeAtOnce) {
    // The plate answers the echo, but nothing listens at its port.
    PlateMachine l_machine("[Ping]\n172.16.17.4=answer 1\n");
    Wiren::InstTypePlate l_plate;
    Aim(l_plate);
    EXPECT_TRUE(l_plate.Ping());
    EXPECT_FALSE(l_plate.Start());
    // Finished must be set although no exchange ran, or a caller polling for it would wait
    // forever.
    EXPECT_TRUE(l_plate.IsFinished());
    EXPECT_FALSE(l_plate.IsValid());
    EXPECT_EQ(PlateMachine::Profile(L"IpAddress"), L"(none)");
    EXPECT_TRUE(l_machine.Logged("172.16.17.4:502 cannot be connected"));
}

TEST(InstTypePlate, AReaderUsedAgainShowsOnlyItsLastExchange) {
    TypePlatePeer l_peer({kPlateData, 10, ""});
    TypePlatePeer l_blank({{}, 10, ""});
    // The second port is appended to the first peer's map as a bare line, so that map has to end
    // inside its port section.
    PlateMachine l_machine(l_peer.NetworkIni() +
                           "172.16.17.4:1502=127.0.0.1:" + std::to_string(l_blank.Port()) + "\n");
    Wiren::InstTypePlate l_plate;
    Aim(l_plate);
    ASSERT_TRUE(l_plate.Start());
    ASSERT_TRUE(qvtest::WaitUntil([&] { return l_plate.IsFinished(); }));
    EXPECT_EQ(l_plate.GetIpAddress(), L"172.16.0.17");

    // A fresh exchange is not valid until it has given data of its own.
    l_plate.SetPort(1502);
    ASSERT_TRUE(l_plate.Start());
    // This holds however fast the worker is: before the reply the old data must be gone, and the
    // blank plate's reply does not make the reader valid either.
    EXPECT_FALSE(l_plate.IsValid()) << "the last exchange's data while the next one runs";
    ASSERT_TRUE(qvtest::WaitUntil([&] { return l_plate.IsFinished(); }));
    EXPECT_FALSE(l_plate.IsValid());
    EXPECT_EQ(l_plate.GetIpAddress(), L"");
    // The blank plate's zeros were written over the earlier address in the profile, while the
    // reader's own address is empty.
    EXPECT_EQ(PlateMachine::Profile(L"IpAddress"), L"0.0.0.0");

    l_plate.SetPort(2502); // not mapped: refused
    EXPECT_FALSE(l_plate.Start());
    EXPECT_FALSE(l_plate.IsValid());
    // One request for each of the two peers; the refused third Start sent nothing.
    EXPECT_EQ(l_peer.Requests().size() + l_blank.Requests().size(), 2u);
}

TEST(InstTypePlate, AReaderDroppedMidExchangeWaitsForItsWorker) {
    TypePlatePeer l_peer({kPlateData, 10, "silence"});
    PlateMachine l_machine(l_peer.NetworkIni());
    const auto l_start = std::chrono::steady_clock::now();
    {
        Wiren::InstTypePlate l_plate;
        Aim(l_plate);
        ASSERT_TRUE(l_plate.Start());
        // Waiting for the request to arrive makes sure that the destructor runs while the worker
        // is waiting for its reply.
        ASSERT_TRUE(qvtest::WaitUntil([&] { return l_peer.Requests().size() == 1; }));
    } // the worker still waits for the reply; the destructor waits for it, not the process
    // Measured in real time, since the worker's wait is real. The time-out of 1 set by Aim keeps
    // it well below this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - l_start, std::chrono::seconds(5));
    // The worker's last line is already in the log when the scope ends, so the destructor did wait
    // for it.
    EXPECT_TRUE(l_machine.Logged("Receive timeout"));
    EXPECT_EQ(PlateMachine::Profile(L"IpAddress"), L"(none)");
}
