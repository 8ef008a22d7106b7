// The cell controller found through the type plate: the backup share and its logon, the
// scripts and their results, and every failure as the user sees it.

#include "network/cellcontroller/QVCellController.h"
#include "foundation/error/QVErrorInteractive.h"
#include "tests/network/cellcontroller/CellMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using qvtest::CellControllerPeer;
using qvtest::CellMachine;
using qvtest::TypePlatePeer;
using Reply = CellControllerPeer::Reply;

namespace {

// The tests without a valid plate and the case of a controller that gives no echo expect this same
// text, so the user sees one message for both.
const std::wstring kNotFound = L"Cell controller failure:\r\nCell controller not found!";
// Ends in a line break because the cause, when there is one, is appended directly, as in
// kTermination + L"Timeout". Without a known cause the message is this text alone.
const std::wstring kTermination =
    L"Cell controller failure:\r\nUnexpected termination of archiving!\r\n";

// The controller, its plate and the machine that maps both; the plate names 10.10.10.20 and
// commission 42 unless the test gives other registers.
struct Cell {
    // An ini text given here replaces the default share section instead of adding to it, so a test
    // that still needs the logon must pass kControllerShare along with its own lines.
    explicit Cell(const CellControllerPeer::Scenario& p_scenario,
                  const std::map<int, int>& p_plate = qvtest::kControllerPlate,
                  const std::string& p_strExtraIni = qvtest::kControllerShare)
        : peer(p_scenario), plate(TypePlatePeer::Options{p_plate, 10, ""}),
          machine(PeersIni(peer, &plate, p_strExtraIni)) {
        // Made in the body, once the machine is up and its constructor has initialised the
        // settings paths.
        controller = std::make_unique<Wiren::QVCellController>();
        controller->SetTimeouts(60, 2);
    }
    std::string ComputerIni() { return machine.Machine().ReadFile(L"C:\\Computer.ini"); }

    // The order of these members matters: the machine's ini text is built from both peers, so they
    // must be constructed before it. Destruction runs in reverse, so the controller goes first,
    // while the machine and the peers still exist.
    CellControllerPeer peer;
    TypePlatePeer plate;
    CellMachine machine;
    std::unique_ptr<Wiren::QVCellController> controller;
};

// The message of the QVErrorInteractive the call throws, checked for type 48.
std::wstring Thrown(const std::function<void()>& p_call) {
    // Only QVErrorInteractive is caught; an exception of another type leaves this function and
    // fails the test. A wrong type is reported but does not stop the comparison of the message.
    try {
        p_call();
    } catch (const QVErrorInteractive& p_error) {
        EXPECT_EQ(p_error.GetType(), 48u);
        return p_error.GetMessage();
    }
    // Matches no expected message, so a call that wrongly succeeds shows up as a readable
    // mismatch.
    return L"(nothing thrown)";
}

} // namespace

// The address comes from plate registers 5 and 6, low byte first: 0x0A0A gives 10.10 and 0x140A
// gives 10.20, together 10.10.10.20. Discover also saves it to Computer.ini.
TEST(QVCellController, DiscoverTakesTheControllerFromThePlate) {
    Cell l_cell({});
    l_cell.controller->Discover();
    EXPECT_EQ(l_cell.controller->GetHost(), L"10.10.10.20");
    EXPECT_EQ(l_cell.controller->GetPort(), 2003);
    EXPECT_NE(l_cell.ComputerIni().find("Address=10.10.10.20"), std::string::npos);
    EXPECT_TRUE(l_cell.controller->IsAvailable());

    // The same controller object discovers again, so this shows that the port is read anew from
    // the file each time and not kept from the first run.
    l_cell.machine.Machine().WriteFile(L"C:\\Computer.ini", "[CellController]\r\nPort=2010\r\n");
    l_cell.controller->Discover();
    EXPECT_EQ(l_cell.controller->GetPort(), 2010);
}

TEST(QVCellController, WithoutAValidPlateNothingIsAsked) {
    // A plate whose commission is 0, and no plate at all: the controller is not asked for
    // another machine's folder ("00000"), host and port stay as they were.
    struct Case {
        const char* name;
        std::map<int, int> registers;
        std::string ini;
    };
    // The first case leaves out register 7, the commission, but keeps the address in 5 and 6, so
    // the refusal is due to the commission alone.
    const Case l_cases[] = {
        {"commission 0", {{5, 0x0A0A}, {6, 0x140A}}, ""},
        {"a plate that does not answer the echo", qvtest::kControllerPlate,
         "[Ping]\n172.16.17.4=silent\n"},
    };
    using Call = std::function<void(Wiren::QVCellController&)>;
    // These are the calls that send the commission as a parameter, so none of them may go out
    // without a valid plate.
    const Call l_calls[] = {
        [](auto& c) { c.GetBackupDir(); },
        [](auto& c) { c.ArchiveQVNData(); },
        [](auto& c) { c.CreateQVNData(); },
    };
    for (const auto& c : l_cases) {
        SCOPED_TRACE(c.name);
        // The peer has good answers ready, so a request sent by mistake would succeed and be
        // noticed, both by the missing exception and in the list of requests.
        Cell l_cell({{"GetBackupDir", {Reply::Strings({"Backup", "backup", "s3cret"})}},
                     {"StartPrg", {Reply::Strings({"Started", "h1"})}}},
                    c.registers, c.ini);
        // As the main dialog finds it: no host, so no server to offer.
        l_cell.controller->Discover();
        EXPECT_EQ(l_cell.controller->GetHost(), L"");
        EXPECT_FALSE(l_cell.controller->IsAvailable());
        // Host and port are set by hand so that the calls below fail because of the plate and not
        // for want of an address.
        l_cell.controller->SetHost(L"10.10.10.20");
        l_cell.controller->SetPort(2003);
        for (const auto& l_call : l_calls)
            EXPECT_EQ(Thrown([&] { l_call(*l_cell.controller); }), kNotFound);
        EXPECT_TRUE(l_cell.peer.Requests().empty());
        EXPECT_EQ(l_cell.controller->GetHost(), L"10.10.10.20");
        // The plate's finished exchange ends each wait: three reads, not three minutes.
        EXPECT_LT(l_cell.machine.SleptMs(), 60000u);
        EXPECT_EQ(l_cell.ComputerIni().find("Address="), std::string::npos);
    }
}

TEST(QVCellController, LogsOnToTheBackupShareItNames) {
    Cell l_cell({{"GetBackupDir", {Reply::Strings({"Backup\\M00042", "backup", "s3cret"})}}});
    l_cell.machine.Machine().WriteFile(L"\\\\10.10.10.20\\Backup\\M00042\\a.txt", "saved");
    l_cell.controller->GetBackupDir();
    std::wstring l_strRemote;
    l_cell.controller->ConnectServer(l_strRemote);
    EXPECT_EQ(l_strRemote, L"\\\\10.10.10.20\\Backup\\M00042");
    EXPECT_NE(win::GetFileAttributes(L"\\\\10.10.10.20\\Backup\\M00042\\a.txt"),
              win::INVALID_FILE_ATTRIBUTES);

    // Commission 42 asked as the five characters 00042.
    const auto l_requests = l_cell.peer.Requests();
    ASSERT_EQ(l_requests.size(), 1u);
    EXPECT_EQ(l_requests[0].strMethod, "GetBackupDir");
    EXPECT_EQ(l_requests[0].params, std::vector<std::string>{"00042"});
    EXPECT_NE(l_requests[0].strRaw.find("<params>\r\n"
                                        "<param><value><string>00042</string></value></param>\r\n"
                                        "</params>\r\n"),
              std::string::npos);
    // Finding the path in the log shows that the reply's data are logged at all, which gives the
    // next check, that the password is absent, its meaning.
    EXPECT_TRUE(l_cell.machine.Logged("Backup\\M00042"));
    EXPECT_FALSE(l_cell.machine.Logged("s3cret"));
}

TEST(QVCellController, ReportsEachFailureOfTheBackupShare) {
    struct Case {
        const char* name;
        Reply reply;
        std::string ini;
        std::wstring getBackupDir; // empty: it succeeds
        // Looked at only when getBackupDir is empty, since a failed request leaves no share to
        // connect to.
        std::wstring connect;
    };
    const std::wstring l_strNoConnect = L"Unable to connect\r\nwith the cell controller";
    // A wrong password and an empty path pass GetBackupDir, which does not judge what it is given;
    // they surface only in ConnectServer.
    const Case l_cases[] = {
        {"a wrong password", Reply::Strings({"Backup", "backup", "n0t-logged"}), "", L"",
         l_strNoConnect},
        {"an empty share path", Reply::Strings({"", "backup", "s3cret"}), "", L"", l_strNoConnect},
        {"no whole reply", Reply::Strings({"Backup"}).End("close-before-tag"), "",
         L"Cell controller failure:\r\nRequesting backup directory!", L""},
        {"no echo from the controller", Reply::Strings({"Backup"}), "[Ping]\n10.10.10.20=silent\n",
         kNotFound, L""},
    };
    for (const auto& c : l_cases) {
        SCOPED_TRACE(c.name);
        Cell l_cell({{"GetBackupDir", {c.reply}}}, qvtest::kControllerPlate,
                    std::string(qvtest::kControllerShare) + c.ini);
        if (!c.getBackupDir.empty()) {
            EXPECT_EQ(Thrown([&] { l_cell.controller->GetBackupDir(); }), c.getBackupDir);
            continue;
        }
        l_cell.controller->GetBackupDir();
        // A marker that shows a failed connection leaves the caller's string untouched.
        std::wstring l_strRemote = L"(unchanged)";
        EXPECT_EQ(Thrown([&] { l_cell.controller->ConnectServer(l_strRemote); }), c.connect);
        EXPECT_EQ(l_strRemote, L"(unchanged)");
        EXPECT_FALSE(l_cell.machine.Logged("n0t-logged"));
    }
}

TEST(QVCellController, AScriptThatDoesNotStartIsNamed) {
    // Replies to one method are used in order, so the archive call gets "started" and the create
    // call the fault. The lower-case word is refused because the comparison with "Started" is
    // exact.
    Cell l_cell({{"StartPrg", {Reply::Strings({"started", "h1"}), Reply::Fault("busy")}}});
    EXPECT_EQ(Thrown([&] { l_cell.controller->ArchiveQVNData(); }),
              L"Cell controller failure:\r\nArchiveQVNData.vbs");
    EXPECT_EQ(Thrown([&] { l_cell.controller->CreateQVNData(); }),
              L"Cell controller failure:\r\nCreateQVNData.vbs");
    const auto l_requests = l_cell.peer.Requests();
    ASSERT_EQ(l_requests.size(), 2u);
    EXPECT_EQ(l_requests[0].params,
              (std::vector<std::string>{"ArchiveQVNData.vbs", "300", "00042"}));
    EXPECT_EQ(l_requests[1].params,
              (std::vector<std::string>{"CreateQVNData.vbs", "300", "00042"}));
}

TEST(QVCellController, PollsTheArchiveScriptToItsEnd) {
    struct Case {
        const char* name;
        std::vector<Reply> statuses;
        std::vector<Reply> responses;
        int nFalse;         // polls that answer "still running"
        std::wstring error; // then this is thrown; empty: the next poll answers true
    };
    const Reply l_success = Reply::Strings({"Success"});
    // A copy, so that cutting it short leaves l_success whole for the cases that use it.
    Reply l_cut = l_success;
    l_cut.End("close-half");
    // In the first case, status 1 makes the first poll answer false; status 3 makes the second
    // fetch the result, and "Success" makes it true. A status reply cut short throws at once,
    // whereas a cut result only delays the answer by one poll.
    const Case l_cases[] = {
        {"running, then finished", {Reply::Status(1), Reply::Status(3)}, {l_success}, 1, L""},
        // A result that did not come whole is asked for again at the next poll.
        {"finished, its result cut short", {Reply::Status(3)}, {l_cut, l_success}, 1, L""},
        {"time-out", {Reply::Status(2)}, {}, 0, kTermination + L"Timeout"},
        {"no status", {Reply::Status(1).End("close-before-tag")}, {}, 0, kTermination},
        {"an unknown status", {Reply::Status(7)}, {}, 0, kTermination},
        {"a fault",
         {Reply::Status(3)},
         {Reply::Fault("Share full")},
         0,
         kTermination + L"Share full"},
        {"success in other case",
         {Reply::Status(3)},
         {Reply::Strings({"success"})},
         0,
         kTermination},
    };
    for (const auto& c : l_cases) {
        SCOPED_TRACE(c.name);
        Cell l_cell({{"StartPrg", {Reply::Strings({"Started", "h7"})}},
                     {"GetPrgStatus", c.statuses},
                     {"GetPrgResponse", c.responses}});
        // Must come before any poll, because its reply supplies the handle h7 that the polls send.
        l_cell.controller->ArchiveQVNData();
        for (int l_n = 0; l_n < c.nFalse; ++l_n)
            EXPECT_FALSE(l_cell.controller->GetArchiveResult());
        if (c.error.empty()) {
            EXPECT_TRUE(l_cell.controller->GetArchiveResult());
        } else {
            EXPECT_EQ(Thrown([&] { l_cell.controller->GetArchiveResult(); }), c.error);
        }
        // Every poll asks about the handle the start gave.
        for (const auto& l_request : l_cell.peer.Requests()) {
            // The start request carries the script's name and arguments, not a handle.
            if (l_request.strMethod == "StartPrg") continue;
            EXPECT_EQ(l_request.params, std::vector<std::string>{"h7"}) << l_request.strMethod;
        }
    }
}

TEST(QVCellController, TheCompiledDataAreTheShareToConnectTo) {
    // Three responses for the three polls below: a share, a fault and an empty share path.
    Cell l_cell({{"StartPrg", {Reply::Strings({"Started", "h8"})}},
                 {"GetPrgStatus", {Reply::Status(3)}},
                 {"GetPrgResponse",
                  {Reply::Strings({"Backup\\Data42", "backup", "s3cret"}), Reply::Fault("No data"),
                   Reply::Strings({"", "backup", "s3cret"})}}});
    l_cell.machine.Machine().MakeDir(L"\\\\10.10.10.20\\Backup\\Data42");
    l_cell.controller->CreateQVNData();
    // Stops the test on failure, because ConnectServer below relies on the share path and logon
    // that this poll took from the response.
    ASSERT_TRUE(l_cell.controller->GetCreateResult());
    std::wstring l_strRemote;
    l_cell.controller->ConnectServer(l_strRemote);
    EXPECT_EQ(l_strRemote, L"\\\\10.10.10.20\\Backup\\Data42");
    EXPECT_FALSE(l_cell.machine.Logged("s3cret"));

    // Without a share path: the fault text, or nothing.
    EXPECT_EQ(Thrown([&] { l_cell.controller->GetCreateResult(); }), kTermination + L"No data");
    // Here an empty share path already fails the poll, unlike in GetBackupDir, where it goes
    // unnoticed until ConnectServer.
    EXPECT_EQ(Thrown([&] { l_cell.controller->GetCreateResult(); }), kTermination);
}
