#pragma once
// A servo controller for a test, both its sides on 127.0.0.1: its query on port 5000
// (tests/peers/servo_controller.py, run by Debian's Python) answering from the table the test
// gives, and its FTP server (FtpPeer) serving the controller's folder. NetworkIni maps the
// controller's emulated address to both.
//
//   using Reply = qvtest::ServoControllerPeer::Reply;
//   qvtest::ServoControllerPeer l_controller({{0xDF01, {Reply::Text("V00.12.01.05 Build 3")}},
//                                             {0x8301, {Reply::Invalid(), Reply::Text("V00.12")}}},
//                                            l_strFolder);

#include "tests/support/FtpPeer.h"
#include "tests/support/PeerProcess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class ServoControllerPeer {
public:
    static constexpr const char* kFtpUser = "elau";
    static constexpr const char* kFtpPassword = "drive5";

    // One answer to a query of an object.
    struct Reply {
        enum class Kind { Text, Invalid, Raw, Nothing, Gone };
        Kind kind = Kind::Invalid;
        std::string strBytes; // Text: the text (cut at 20); Raw: the bytes as they go out
        int nSplitAt = 0;     // not 0: sent in two pieces, this many bytes first
        bool bClose = false;  // the connection closes after the answer

        static Reply Text(const std::string& p_strText) { return {Kind::Text, p_strText}; }
        static Reply Invalid() { return {Kind::Invalid, ""}; }
        static Reply Raw(const std::string& p_strBytes) { return {Kind::Raw, p_strBytes}; }
        // The connection closes instead of an answer.
        static Reply Close() { return {Kind::Nothing, "", 0, true}; }
        // The controller goes away for good instead of an answer.
        static Reply Gone() { return {Kind::Gone, ""}; }
        Reply& Split(int p_nFirstBytes) {
            nSplitAt = p_nFirstBytes;
            return *this;
        }
        Reply& ThenClose() {
            bClose = true;
            return *this;
        }
    };
    // Object index to its replies in order (the last repeats); others are answered invalid.
    using Table = std::map<std::uint16_t, std::vector<Reply>>;

    // One query as the peer took it.
    struct Request {
        bool bOk = false;
        std::string strBytes; // as received
        std::string strWhy;   // when not ok
    };

    // Throws when a side does not come up.
    ServoControllerPeer(const Table& p_table, const std::string& p_strFtpRoot,
                        const FtpPeer::Options& p_ftpOptions = FtpPeer::Options());
    ServoControllerPeer(const ServoControllerPeer&) = delete;
    ServoControllerPeer& operator=(const ServoControllerPeer&) = delete;

    unsigned short QueryPort() const { return m_process.Port(); }
    // "[Network]\n<address>:5000=127.0.0.1:<port>\n<address>:21=127.0.0.1:<port>\n"
    std::string NetworkIni(const std::string& p_strAddress) const;
    std::vector<Request> Requests() const;
    int Connections() const;
    FtpPeer& Ftp() { return *m_pFtp; }

private:
    PeerProcess m_process{"qvservo"};
    std::unique_ptr<FtpPeer> m_pFtp;
};

} // namespace qvtest
