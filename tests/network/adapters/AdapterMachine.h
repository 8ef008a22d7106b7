#pragma once
// A live PC for the adapter set: machine.ini's adapters (their settings seeded into the
// registry), C:\Computer.ini naming their functions, the network test machine's log and fake
// clock, and a key pool that starts and ends empty (its keys belong to one machine).

#include "foundation/registry/QVRegistryPool.h"
#include "tests/network/NetworkMachine.h"

#include <string>

namespace qvtest {

// [Adapter n] with service name {SVC-n}, the description and further lines.
inline std::string AdapterIni(int p_n, const std::string& p_strDescription,
                              const std::string& p_strMore = "") {
    return "[Adapter " + std::to_string(p_n) + "]\nName={SVC-" + std::to_string(p_n) +
           "}\nDescription=" + p_strDescription + "\n" + p_strMore;
}

class AdapterMachine : public NetworkMachine {
public:
    // p_strSetup: the [CD1_Setup] lines of C:\Computer.ini, "Key=Value" each.
    AdapterMachine(const std::string& p_strIni, const std::string& p_strSetup)
        : NetworkMachine(p_strIni) {
        QVRegistryPool::Instance().ClearAll();
        m_machine.WriteFile(m_strComputerIni, "[CD1_Setup]\r\n" + p_strSetup);
    }
    ~AdapterMachine() { QVRegistryPool::Instance().ClearAll(); }

    const std::wstring m_strComputerIni = L"C:\\Computer.ini";
};

} // namespace qvtest
