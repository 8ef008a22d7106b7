// A candidate list of any text (the bytes as ANSI, as the components file's ADDR entry gives
// it), searched as an administrator from a PC at 172.16.17.1/24 with devices in its own and in
// other subnets, on a fake clock. What must hold: at most 16 candidates, each a dotted address;
// the host is one of them (or none when there is none); every temporary address added lies in
// the /24 of a candidate and is no candidate itself; and taking the added addresses off at the
// end leaves none.

#include "fuzz/support/FuzzMachine.h"
#include "network/IpAddressAdder.h"
#include "network/QVNetworkAdapters.h"
#include "network/QVSearchIpDevice.h"
#include "win/net/NetworkState.h"
#include "win/text/Encoding.h"
#include "win/time/Clock.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kPc = "[Adapter 1]\n"
                        "Name={F1}\n"
                        "Description=Component Card\n"
                        "Address=172.16.17.1\n"
                        "[Device 1]\n"
                        "MAC=00-01-05-00-00-01\n"
                        "Address=172.16.17.30\n"
                        "[Device 2]\n"
                        "MAC=00-01-05-00-00-02\n"
                        "Address=10.10.10.1\n"
                        "[Device 3]\n"
                        "MAC=00-01-05-00-00-03\n"
                        "Address=10.10.10.254\n"
                        "[Ping]\n"
                        "192.168.5.1=answer 1\n";

std::vector<std::wstring> AddedAddresses() {
    std::vector<std::wstring> l_out;
    for (const auto& l_a : win::net::LiveAddresses())
        if (l_a.bAdded) l_out.push_back(l_a.strAddress);
    return l_out;
}

std::wstring Subnet(const std::wstring& p_strAddress) {
    return p_strAddress.substr(0, p_strAddress.rfind(L'.'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine(kPc);
    static const bool s_bPrepared = [&] {
        win::SetClock(std::make_shared<win::FakeClock>());
        l_machine.WriteFile(L"C:\\Computer.ini",
                            "[CD1_Setup]\r\nComponentAdapter=Component Card\r\n");
        return true;
    }();
    (void)s_bPrepared;
    const std::wstring l_strText = win::text::AnsiToWide(qvfuzz::Bytes(p_pData, p_nSize));

    const std::vector<std::wstring> l_candidates = QVSearchIpDevice::Candidates(l_strText);
    QVFUZZ_CHECK(l_candidates.size() <= QVSearchIpDevice::kMaxCandidates,
                 std::to_string(l_candidates.size()) + " candidates");
    for (const auto& l_str : l_candidates)
        QVFUZZ_CHECK(QVNetworkAdapters::IsUsableIpAddress(l_str),
                     "a candidate that is no address: " + win::text::WideToUtf8(l_str));

    QVSearchIpDevice l_search;
    l_search.SetAddress(l_strText);
    l_search.Search();
    const std::wstring l_strHost = l_search.GetHost();
    QVFUZZ_CHECK(l_candidates.empty() ? l_strHost.empty() && !l_search.IsFound()
                                      : std::find(l_candidates.begin(), l_candidates.end(),
                                                  l_strHost) != l_candidates.end(),
                 "host " + win::text::WideToUtf8(l_strHost));
    for (const auto& l_strAdded : AddedAddresses()) {
        const std::string l_strShown = win::text::WideToUtf8(l_strAdded);
        QVFUZZ_CHECK(std::find(l_candidates.begin(), l_candidates.end(), l_strAdded) ==
                         l_candidates.end(),
                     "the PC took a candidate's address " + l_strShown);
        QVFUZZ_CHECK(std::any_of(l_candidates.begin(), l_candidates.end(),
                                 [&](const std::wstring& p_str) {
                                     return Subnet(p_str) == Subnet(l_strAdded);
                                 }),
                     "added " + l_strShown + " in no candidate's subnet");
    }

    net::IpAddressAdder::Instance().RemoveAddedAddresses();
    QVFUZZ_CHECK(AddedAddresses().empty(), "an added address was left");
    return 0;
}
