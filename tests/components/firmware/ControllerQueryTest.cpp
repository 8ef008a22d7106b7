// The versions running on the controller and its drives, read over the controller's query
// from a peer that answers as the test's table says.

#include "tests/components/firmware/FirmwareMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::FirmwareMachine;
using qvtest::ServoReply;

// Builds the expected bytes with ElauQueryRequest itself, so a comparison with it proves the
// object and the two parameters but not the layout. The layout is held by the literal byte strings
// below.
std::string Query(unsigned p_nObject, unsigned p_nParam1, unsigned p_nParam2) {
    const ElauQueryRequest l_request(static_cast<std::uint16_t>(p_nObject), p_nParam1, p_nParam2);
    return std::string(l_request.Bytes().begin(), l_request.Bytes().end());
}

// The objects the peer was asked for, in order; "bad" for a query it refused.
std::vector<unsigned> Objects(const qvtest::ServoControllerPeer& p_peer) {
    std::vector<unsigned> l_objects;
    for (const auto& l_request : p_peer.Requests()) {
        // A query that fails this test is reported and left out of the list. The length check also
        // guards the reads of bytes 12 and 13 below.
        if (!l_request.bOk || l_request.strBytes.size() != 22) {
            ADD_FAILURE() << "refused query: " << l_request.strWhy;
            continue;
        }
        // The object number is little-endian: bytes 01 DF give 0x01 | 0xDF << 8 = 0xDF01. Without
        // the casts a signed char of 0xDF would be extended to a negative number and spoil the
        // result.
        l_objects.push_back(static_cast<unsigned char>(l_request.strBytes[12]) |
                            static_cast<unsigned char>(l_request.strBytes[13]) << 8);
    }
    return l_objects;
}

TEST(ControllerQuery, ControllerThenDrivesWithTheExactQueries) {
    // Four drive objects answer but two of their texts are no versions, so two drives are counted.
    // 0x8305 has no entry, and that is where the search for drives ends, without an error.
    FirmwareMachine l_pc({{0xDF01, {ServoReply::Text("V00.12.01.05 Build 3")}},
                          {0x8301, {ServoReply::Text("V00.12.01.05 Build 3")}},
                          {0x8302, {ServoReply::Text("disabled")}},
                          {0x8303, {ServoReply::Text("V00.12.00.09")}},
                          {0x8304, {ServoReply::Text("virtual axis")}}});
    QVElauFirmware l_firmware;
    // The type in lower case still selects the C400's object.
    l_pc.ParseLocalFirmwareIni(l_firmware, "[Required Versions]\r\nControllerType=c400\r\n"
                                           "AxisControllerType=MC4\r\nc400=12\r\nMC4=12\r\n");
    l_firmware.ReadCurrentFirmwareFromDrives();

    EXPECT_EQ(l_firmware.GetErrorCode(), 0u);
    EXPECT_EQ(l_firmware.GetCurrentControllerVersion().ToString(), L"0.12.1.5");
    ASSERT_EQ(l_firmware.GetDriveCount(), 2u);
    EXPECT_EQ(l_firmware.GetDriveVersion(0).ToString(), L"0.12.1.5");
    // A text without a blank is a version whole.
    EXPECT_EQ(l_firmware.GetDriveVersion(1).ToString(), L"0.12.0.9");

    const auto l_requests = l_pc.m_controller.Requests();
    ASSERT_EQ(l_requests.size(), 9u); // controller, four drives, three more tries of the fifth
    // The length 22 is given because the literal holds zero bytes, at the first of which a string
    // built from the pointer alone would end. Bytes 12 and 13 are the object, then come the
    // parameters 0x14 = 20 and 0x16 = 22.
    EXPECT_EQ(l_requests[0].strBytes,
              std::string("\xBB\xBB\x10\x00\x00\x00\x2E\x00\x01\x00\x00\x00\x01\xDF"
                          "\x14\x00\x00\x00\x16\x00\x00\x00",
                          22));
    // A drive is asked with other parameters than the controller: 0x33 = 51 and 0x15 = 21.
    EXPECT_EQ(l_requests[1].strBytes,
              std::string("\xBB\xBB\x10\x00\x00\x00\x2E\x00\x01\x00\x00\x00\x01\x83"
                          "\x33\x00\x00\x00\x15\x00\x00\x00",
                          22));
    // "disabled" and "virtual" are skipped, and the next object is still asked.
    EXPECT_EQ(l_requests[3].strBytes, Query(0x8303, 51, 21));
    EXPECT_EQ(Objects(l_pc.m_controller),
              (std::vector<unsigned>{0xDF01, 0x8301, 0x8302, 0x8303, 0x8304, 0x8305, 0x8305, 0x8305,
                                     0x8305}));
    // One connection until the invalid reply, then one for each further try.
    EXPECT_EQ(l_pc.m_controller.Connections(), 4);
    // The three further tries of 0x8305 are spaced out on the machine's clock, so the test can
    // check the waiting time.
    EXPECT_GE(l_pc.m_pc.ClockMs(), 3000u);
    EXPECT_TRUE(l_pc.Logged("CntMC\t\t2"));
}

// One table of answers and the state expected after the read. nControllerQueries counts the
// queries for 0xDF01 alone, so it shows how often the controller was retried; drive queries don't
// enter it.
struct PeerCase {
    const char* pszWhat;
    qvtest::ServoControllerPeer::Table table;
    unsigned nError;
    std::wstring strController; // the version read, "" when none
    unsigned nDrives;
    unsigned nControllerQueries;
};

TEST(ControllerQuery, HowThePeerAnswers) {
    // A well-formed reply of 12 + 1 + 12 + 18 = 43 bytes, with the flag 1 at byte 12 and the text
    // from byte 13. The cases below cut it to 42 bytes or add one to make 44, and both lengths are
    // refused.
    const std::string l_strWhole =
        std::string(12, '\xBB') + '\x01' + "V00.12.01.05" + std::string(18, '\0');
    // A controller without a valid reply is asked four times and then gives error 9, while a valid
    // fourth reply still counts. A peer that is gone ends the read at once, with 4 during the
    // controller's query and 8 during the drives'. In the latter case the controller's version is
    // kept but the drive already read is not counted. An unreadable drive text merely ends the
    // list, with error 0.
    const PeerCase kCases[] = {
        {"a reply in two pieces",
         {{0xDF01, {ServoReply::Text("V00.12.01.05").Split(20)}}},
         0,
         L"0.12.1.5",
         0,
         1},
        {"three invalid replies, then a valid one",
         {{0xDF01,
           {ServoReply::Invalid(), ServoReply::Invalid(), ServoReply::Invalid(),
            ServoReply::Text("V00.12.01.05")}}},
         0,
         L"0.12.1.5",
         0,
         4},
        {"four invalid replies", {{0xDF01, {ServoReply::Invalid()}}}, 9, L"", 0, 4},
        {"a controller that closes on each query", {{0xDF01, {ServoReply::Close()}}}, 9, L"", 0, 4},
        {"replies of 42 bytes",
         {{0xDF01, {ServoReply::Raw(l_strWhole.substr(0, 42)).ThenClose()}}},
         9,
         L"",
         0,
         4},
        {"replies of 44 bytes", {{0xDF01, {ServoReply::Raw(l_strWhole + "V")}}}, 9, L"", 0, 4},
        {"the peer gone during the controller's query",
         {{0xDF01, {ServoReply::Gone()}}},
         4,
         L"",
         0,
         1},
        {"the peer gone during the drive queries",
         {{0xDF01, {ServoReply::Text("V00.12.01.05")}},
          {0x8301, {ServoReply::Text("V00.12.01.05")}},
          {0x8302, {ServoReply::Gone()}}},
         8,
         L"0.12.1.5",
         0,
         1},
        {"twenty non-ASCII bytes end the drives",
         {{0xDF01, {ServoReply::Text("V00.12.01.05")}},
          {0x8301, {ServoReply::Text("V00.12.01.05")}},
          {0x8302, {ServoReply::Text(std::string(20, '\xE9'))}}},
         0,
         L"0.12.1.5",
         1,
         1},
        {"a drive text without a zero byte",
         {{0xDF01, {ServoReply::Text("V00.12.01.05")}},
          {0x8301, {ServoReply::Text("V00.12.01.05 Build 31")}}},
         0,
         L"0.12.1.5",
         1,
         1},
    };
    for (const auto& l_case : kCases) {
        // Each case gets its own machine and firmware object, so the recorded queries, the drive
        // count and the error code start afresh.
        FirmwareMachine l_pc(l_case.table);
        QVElauFirmware l_firmware;
        l_pc.ParseLocalFirmwareIni(l_firmware);
        l_firmware.ReadCurrentFirmwareFromDrives();
        EXPECT_EQ(l_firmware.GetErrorCode(), l_case.nError) << l_case.pszWhat;
        // An invalid version is compared as an empty text, so the cases without a version don't
        // depend on what ToString gives for one.
        EXPECT_EQ(l_firmware.GetCurrentControllerVersion().IsValid()
                      ? l_firmware.GetCurrentControllerVersion().ToString()
                      : L"",
                  l_case.strController)
            << l_case.pszWhat;
        EXPECT_EQ(l_firmware.GetDriveCount(), l_case.nDrives) << l_case.pszWhat;
        unsigned l_nControllerQueries = 0;
        for (unsigned l_nObject : Objects(l_pc.m_controller))
            l_nControllerQueries += l_nObject == 0xDF01;
        EXPECT_EQ(l_nControllerQueries, l_case.nControllerQueries) << l_case.pszWhat;
    }
}

TEST(ControllerQuery, NoDeviceAtTheAddressesIsNoConnection) {
    FirmwareMachine l_pc({{0xDF01, {ServoReply::Text("V00.12.01.05")}}});
    // Overwrites the components file that FirmwareMachine's constructor wrote, so it has to come
    // after the constructor and before the read. The new address differs from the one device of
    // the test network.
    l_pc.m_pc.m_machine.WriteFile(
        L"C:\\Quovane\\Components.ini",
        "[FTP]\r\nCntItems=1\r\nItem1=ELAU_FTP\r\nADDR1=172.16.17.31\r\n");
    QVElauFirmware l_firmware;
    l_pc.ParseLocalFirmwareIni(l_firmware);
    l_firmware.ReadCurrentFirmwareFromDrives();
    EXPECT_EQ(l_firmware.GetErrorCode(), 4u);
    // Error 4 is also the code of a peer lost during the controller's query; the empty request
    // list shows that here no query got through.
    EXPECT_EQ(l_pc.m_controller.Requests().size(), 0u);
}

} // namespace
