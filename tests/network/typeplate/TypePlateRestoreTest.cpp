// Whether the plate is there but blank, against the libmodbus peer, and the restore script
// that loads the plate's program.

#include "network/typeplate/TypePlateRestore.h"
#include "tests/network/typeplate/PlateMachine.h"
#include "tests/support/TypePlatePeer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using qvtest::kPlateData;
using qvtest::PlateMachine;
using qvtest::TypePlatePeer;

namespace {

struct EmptyCase {
    const char* name;
    std::optional<TypePlatePeer::Options> peer; // none: nothing listens
    std::string extraIni;                       // machine.ini, after the peer's map
    std::string computerIni;
    const char* peerAddress; // where the peer is mapped
    bool bEmpty;
    size_t nRequests;
    win::ULONGLONG nMaxSleptMs; // on the machine clock: the polls stopped early
};

const EmptyCase kEmptyCases[] = {
    {"silent to the echo", TypePlatePeer::Options{kPlateData, 10, ""},
     "[Ping]\n172.16.17.4=silent\n", "", "172.16.17.4:502", false, 0, 5000},
    {"answers the echo, refuses the connection", std::nullopt, "[Ping]\n172.16.17.4=answer 1\n", "",
     "", true, 0, 10},
    {"commission 0", TypePlatePeer::Options{{{5, 0x10AC}}, 10, ""}, "", "", "172.16.17.4:502", true,
     1, 59000},
    {"a plate with data", TypePlatePeer::Options{kPlateData, 10, ""}, "", "", "172.16.17.4:502",
     false, 1, 59000},
    {"address and port from Computer.ini", TypePlatePeer::Options{kPlateData, 10, ""}, "",
     "[TypePlate]\r\nAddress=10.1.2.3\r\n[AutoInstall]\r\nTypePlatePort=1502\r\n", "10.1.2.3:1502",
     false, 1, 59000},
};

} // namespace

TEST(IsTypePlateEmpty, TrueOnlyForAPlateThatAnswersTheEchoWithoutData) {
    for (const auto& c : kEmptyCases) {
        SCOPED_TRACE(c.name);
        std::optional<TypePlatePeer> l_peer;
        std::string l_strIni;
        if (c.peer) {
            l_peer.emplace(*c.peer);
            l_strIni = "[Network]\n" + std::string(c.peerAddress) +
                       "=127.0.0.1:" + std::to_string(l_peer->Port()) + "\n";
        }
        PlateMachine l_machine(l_strIni + c.extraIni);
        l_machine.Machine().WriteFile(L"C:\\Computer.ini", c.computerIni);
        EXPECT_EQ(IsTypePlateEmpty(), c.bEmpty);
        EXPECT_LE(l_machine.SleptMs(), c.nMaxSleptMs);
        // The row without a peer has nothing that could count requests, so its nRequests is not
        // compared.
        if (l_peer) {
            EXPECT_EQ(l_peer->Requests().size(), c.nRequests);
        }
    }
}

namespace {

// The extension vbs is mapped to the shell, which is why the scripts below hold shell text under a
// .vbs name.
const char kScriptHosts[] = "[ScriptHosts]\nvbs=/bin/sh\n";
// A script that notes it ran, beside itself.
const char kScript[] = "echo ran > \"$(dirname \"$0\")/ran.txt\"\n";

} // namespace

// No RestoreScript is configured here, so the path comes from the code under test. The script
// writes ran.txt into its own folder, which shows where it was started from.
TEST(RunTypePlateRestoreScript, TheDefaultScriptRunsThroughTheScriptHost) {
    PlateMachine l_machine(kScriptHosts);
    l_machine.Machine().WriteFile(L"C:\\Quovane\\RestoreZe9100_DIZ.vbs", kScript);
    EXPECT_EQ(RunTypePlateRestoreScript(), 0);
    EXPECT_EQ(l_machine.Machine().ReadFile(L"C:\\Quovane\\ran.txt"), "ran\n");
}

TEST(RunTypePlateRestoreScript, ALongPathRunsWholeAndAMissingScriptGivesFour) {
    // 60 characters: a buffer of 50 would run "C:\Machine Programs\Type Plate Controller\Restore".
    const std::wstring l_strScript =
        L"C:\\Machine Programs\\Type Plate Controller\\RestoreZe9100_.vbs";
    ASSERT_EQ(l_strScript.size(), 60u);
    PlateMachine l_machine(kScriptHosts);
    l_machine.Machine().WriteFile(L"C:\\Computer.ini",
                                  "[TypePlate]\r\nRestoreScript=" +
                                      std::string(l_strScript.begin(), l_strScript.end()) + "\r\n");
    l_machine.Machine().WriteFile(l_strScript, kScript);
    EXPECT_EQ(RunTypePlateRestoreScript(), 0);
    EXPECT_EQ(l_machine.Machine().ReadFile(L"C:\\Machine Programs\\Type Plate Controller\\ran.txt"),
              "ran\n");

    // The machine stays the same and only Computer.ini changes, so this also needs the script's
    // path to be read afresh on each call.
    l_machine.Machine().WriteFile(L"C:\\Computer.ini",
                                  "[TypePlate]\r\nRestoreScript=C:\\Nowhere\\Restore.vbs\r\n");
    EXPECT_EQ(RunTypePlateRestoreScript(), 4);
}
