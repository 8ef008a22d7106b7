#pragma once
// Finds a device of the component network (an FTP server, a motion controller) at the first of
// several candidate addresses that answers a probe of the network-component library.
//
//   QVSearchIpDevice l_search;
//   l_search.SetAddress(L"10.10.10.1;172.16.17.30");
//   l_search.Search();
//   if (l_search.IsFound()) Connect(l_search.GetHost());
//
// Candidates are separated by any of ";,\r\n", blanks around them dropped. Items that are no
// dotted address in plain decimal (no leading zeros), repeats and those past the first
// kMaxCandidates are logged and skipped.
//
// As an administrator, a candidate that failed is probed a second time; when it lies outside
// the component adapter's subnet, the PC is given a temporary address in the candidate's /24
// first (net::IpAddressAdder), which later searches and the connection then use. An address
// the PC has in the candidate's subnet already serves. A new one is x.y.z.254 for a candidate
// ending in 1, else x.y.z.1, moving on (253, 252 ... or 2, 3 ...) past the candidates, past
// an address that answers a ping and past one the add finds taken, for a few tries; then none
// is added, logged. Without administrator rights each candidate is probed once.
//
// User-interface thread only: one message pump per candidate, and the waits of the add.

#include <cstddef>
#include <string>
#include <vector>

class QVRegistryPool;

class QVSearchIpDevice {
public:
    static constexpr std::size_t kMaxCandidates = 16;
    // New temporary addresses tried for one candidate at most.
    static constexpr int kTemporaryTries = 5;

    // No candidates, not found; the registry pool and the local Computer.ini path taken.
    QVSearchIpDevice();
    virtual ~QVSearchIpDevice();

    void SetAddress(const std::wstring& p_strAddress) { m_strAddress = p_strAddress; }
    // Without a candidate (or an empty component address) nothing happens and found keeps its
    // value; otherwise found starts false and the candidates are tried in order until one
    // answers.
    void Search();
    bool IsFound() const { return m_bFound; }
    // The candidate tried last: when found, the address that answered.
    const std::wstring& GetHost() const { return m_strHost; }

    // A fresh component of the library, given the address and probed.
    bool Probe(const std::wstring& p_strAddress);

    // The candidates of a text as Search takes them, in order.
    static std::vector<std::wstring> Candidates(const std::wstring& p_strText);

private:
    // Gives the PC an address from which the candidate's /24 is reached, unless it has one.
    void ReachSubnetOf(const std::wstring& p_strCandidate,
                       const std::vector<std::wstring>& p_candidates);

    std::wstring m_strAddress;
    std::wstring m_strHost;
    bool m_bFound = false;
    QVRegistryPool* m_pPool;
    std::wstring m_strComputerIni;
};
