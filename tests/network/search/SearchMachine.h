#pragma once
// A PC for the component-network scan and the device search: its component adapter at
// 172.16.17.1/24 (ComponentAdapter in C:\Computer.ini), machine.ini's devices and peers from
// the test, the network test machine's log (the library's lines in it too) and fake clock. The
// addresses the process added are taken off again at the end, so that the next machine starts
// with none remembered.

#include "network/IpAddressAdder.h"
#include "network/wirenode/Wirenode.h"
#include "tests/network/adapters/AdapterMachine.h"
#include "win/net/NetworkState.h"

#include <string>
#include <vector>

namespace qvtest {

inline const std::string kComponentPc =
    AdapterIni(1, "Component Card", "Address=172.16.17.1\nMask=255.255.255.0\n");

class SearchMachine : public AdapterMachine {
public:
    explicit SearchMachine(const std::string& p_strIni)
        : AdapterMachine(kComponentPc + p_strIni, "ComponentAdapter=Component Card\r\n") {
        Wirenode::SetLoggerStream(dbg::LogStreamAccess::Instance().GetStream());
        Wirenode::SetLogLevel(9);
    }
    ~SearchMachine() {
        net::IpAddressAdder::Instance().RemoveAddedAddresses();
        Wirenode::SetLoggerStream(nullptr);
        Wirenode::SetLogLevel(0);
    }

    // The addresses added to the PC's adapters since the last boot, in the order added.
    static std::vector<std::wstring> AddedAddresses() {
        std::vector<std::wstring> l_out;
        for (const auto& l_a : win::net::LiveAddresses())
            if (l_a.bAdded) l_out.push_back(l_a.strAddress);
        return l_out;
    }

    // How often the library probed the address.
    int Probes(const std::string& p_strAddress) const {
        const std::string l_strLog = Log();
        const std::string l_strLine = "Probe " + p_strAddress + ":";
        int l_n = 0;
        for (size_t l_at = l_strLog.find(l_strLine); l_at != std::string::npos;
             l_at = l_strLog.find(l_strLine, l_at + 1))
            ++l_n;
        return l_n;
    }
};

} // namespace qvtest
