#pragma once
// The cell controller for a test: tests/peers/cell_controller.py, run by Debian's Python, on
// 127.0.0.1 at a free port. It checks every request's bytes against the program's form,
// records it, and answers each method from the scenario the test gives, in order (the last
// reply repeats). The test maps the controller's emulated address to it through machine.ini
// [Network] (NetworkIni).
//
//   qvtest::CellControllerPeer l_peer({{"GetPrgStatus", {Reply::Status(1), Reply::Status(3)}},
//                                      {"GetPrgResponse", {Reply::Strings({"Success"})}}});

#include "tests/support/PeerProcess.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

class CellControllerPeer {
public:
    // One reply and the way it is sent. Texts are UTF-8; the peer sends them in Windows-1252.
    struct Reply {
        struct Value {
            bool bInt = false;
            std::string str;
            int n = 0;
        };
        std::vector<Value> params;
        bool bFault = false;
        std::string strFault;
        bool bRaw = false;
        std::string strRaw; // bytes as they go out
        int nDelayMs = 0;
        int nSegmentBytes = 0;
        int nSegmentMs = 0;
        int nLineMs = 0;
        bool bOneLine = false;
        // "whole", "close-before-tag", "silent-before-tag", "close-half" (the peer's header).
        std::string strEnd = "whole";

        static Reply Strings(std::initializer_list<std::string> p_values);
        static Reply Status(int p_n);
        static Reply Fault(const std::string& p_strText);
        static Reply Raw(const std::string& p_strBytes);

        Reply& Delay(int p_nMs) {
            nDelayMs = p_nMs;
            return *this;
        }
        Reply& Segments(int p_nBytes, int p_nMs) {
            nSegmentBytes = p_nBytes;
            nSegmentMs = p_nMs;
            return *this;
        }
        Reply& LineByLine(int p_nMs) {
            nLineMs = p_nMs;
            return *this;
        }
        Reply& OneLine() {
            bOneLine = true;
            return *this;
        }
        Reply& End(const std::string& p_strEnd) {
            strEnd = p_strEnd;
            return *this;
        }
    };
    // Method name to its replies in order.
    using Scenario = std::map<std::string, std::vector<Reply>>;

    // One request as the peer took it.
    struct Request {
        bool bOk = false;
        std::string strMethod;           // when ok
        std::vector<std::string> params; // when ok: strings, i4 in decimal (UTF-8)
        std::string strWhy;              // when not
        std::string strRaw;              // its bytes
    };

    // Throws when the peer does not come up.
    explicit CellControllerPeer(const Scenario& p_scenario);
    CellControllerPeer(const CellControllerPeer&) = delete;
    CellControllerPeer& operator=(const CellControllerPeer&) = delete;

    unsigned short Port() const { return m_process.Port(); }
    // "[Network]\n<address>:2003=127.0.0.1:<port>\n"
    std::string NetworkIni(const std::string& p_strAddress = "10.10.10.20") const;
    std::vector<Request> Requests() const;
    // The most connections that were open at one time.
    int MostConcurrent() const;

private:
    PeerProcess m_process{"qvcell"};
};

} // namespace qvtest
