/*
 * Turns the test's options into the peer's command line and starts it, then reads back the
 * requests the peer has left in its state folder.
 */
#include "tests/support/TypePlatePeer.h"

namespace qvtest {

TypePlatePeer::TypePlatePeer(const Options& p_options) {
    std::vector<std::string> l_args = {QUOVANE_TYPEPLATE_PEER, m_process.State(), "--registers",
                                       std::to_string(p_options.nRegisterCount)};
    // An entry {3, 1234} goes out as "--set" "3=1234". Numbers the test leaves out are not sent.
    for (const auto& [l_nIndex, l_nValue] : p_options.registers) {
        l_args.push_back("--set");
        l_args.push_back(std::to_string(l_nIndex) + "=" + std::to_string(l_nValue));
    }
    if (!p_options.strRaw.empty()) {
        l_args.push_back("--raw");
        l_args.push_back(p_options.strRaw);
    }
    m_process.Start(std::move(l_args), "the type plate peer");
}

std::string TypePlatePeer::NetworkIni(const std::string& p_strAddress) const {
    return "[Network]\n" + p_strAddress + ":502=127.0.0.1:" + std::to_string(Port()) + "\n";
}

std::vector<std::string> TypePlatePeer::Requests() const {
    return ReadLines(m_process.State() + "/requests");
}

} // namespace qvtest
