#pragma once
// The electronic type plate for a test: tests/peers/typeplate_peer.cpp, a Modbus/TCP server
// made with libmodbus, on 127.0.0.1 at a free port. The test maps the plate's emulated address
// to it through machine.ini [Network] (NetworkIni).

#include "tests/support/PeerProcess.h"

#include <map>
#include <string>
#include <vector>

namespace qvtest {

class TypePlatePeer {
public:
    struct Options {
        // Input registers by number; the others hold 0.
        std::map<int, int> registers;
        // The size of the register map: fewer than 10 gives libmodbus's exception reply.
        int nRegisterCount = 10;
        // What libmodbus never sends, instead of its reply: "short", "split", "transaction",
        // "count", "silence", "close" (see the peer's header).
        std::string strRaw;
    };

    // Throws when the peer does not come up.
    explicit TypePlatePeer(const Options& p_options);
    TypePlatePeer(const TypePlatePeer&) = delete;
    TypePlatePeer& operator=(const TypePlatePeer&) = delete;

    unsigned short Port() const { return m_process.Port(); }
    // "[Network]\n<address>:502=127.0.0.1:<port>\n"
    std::string NetworkIni(const std::string& p_strAddress = "172.16.17.4") const;
    // Each request the peer took, as "00 00 00 0A ..." (upper-case hexadecimal bytes).
    std::vector<std::string> Requests() const;

private:
    PeerProcess m_process{"qvplate"};
};

} // namespace qvtest
