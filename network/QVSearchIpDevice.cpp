/*
 * Tries candidate addresses in order until a network component answers at one. Search gets them
 * from Candidates and probes each; for an administrator a failed candidate is probed again, after
 * ReachSubnetOf where it lies outside the component adapter's subnet. Subnets are compared as
 * numbers: Search works with the octets of the component adapter's address and mask, while
 * PcReaches checks the live adapter list for an address that already covers the candidate. The
 * outcome stays in m_strHost and m_bFound, and SetAddress has to come before Search.
 */
#include "network/QVSearchIpDevice.h"

#include "foundation/log/Log.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/PumpMessages.h"
#include "foundation/util/QVStringlist.h"
#include "machineconfig/security/QVCurrentUser.h"
#include "network/AdapterList.h"
#include "network/IpAddressAdder.h"
#include "network/QVNetworkAdapters.h"
#include "network/sockets/IcmpPing.h"
#include "network/wirenode/Wirenode.h"
#include "win/core/Errors.h"
#include "win/net/Winsock.h"
#include "win/text/Numbers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// One function number for both uses: the adapter whose subnet Search compares with, and the one
// that is given the temporary address.
constexpr cfg::AdapterFunction kComponentAdapter = 2;
constexpr win::DWORD kPingTimeoutMs = 5000;
constexpr win::BYTE kPingDataSize = 32;
// Enough of a rejected item for the log to show what it was.
constexpr std::size_t kLoggedItemChars = 64;

using Octets = std::array<unsigned, 4>;

// Each part read as a number and cut to a byte, as the component network is worked out.
Octets OctetsOf(const std::wstring& p_strAddress) {
    // The cut to a byte turns a part of 300 into 44, so a text out of range does not survive the
    // way through Format unchanged.
    Octets l_o{};
    for (std::uint32_t l_i = 0; l_i < 4; ++l_i)
        l_o[l_i] = static_cast<unsigned>(
                       win::_wtoi(QVNetworkAdapters::GetOctet(p_strAddress, l_i).c_str())) &
                   0xFF;
    return l_o;
}

std::wstring Format(const Octets& p_o) {
    wchar_t l_sz[16];
    std::swprintf(l_sz, 16, L"%u.%u.%u.%u", p_o[0], p_o[1], p_o[2], p_o[3]);
    return l_sz;
}

// A field of the adapter list, which need not end in a NUL.
win::ULONG HostOrder(const win::IP_ADDRESS_STRING& p_address) {
    const std::string l_str(p_address.String, strnlen(p_address.String, sizeof p_address.String));
    // inet_addr gives network order. In host order the first octet is the top byte, as in the
    // candidate's number that PcReaches builds.
    return win::ntohl(win::inet_addr(l_str.c_str()));
}

// Whether an address of the PC (an added one too) has the candidate in its subnet.
bool PcReaches(const std::wstring& p_strCandidate) {
    std::vector<win::BYTE> l_list;
    // Without a list the PC counts as not reaching the candidate, so ReachSubnetOf goes on to look
    // for an address to add.
    if (cfg::FetchAdapterList(l_list) != win::ERROR_SUCCESS) return false;
    const Octets l_c = OctetsOf(p_strCandidate);
    const win::ULONG l_nCandidate = (l_c[0] << 24) | (l_c[1] << 16) | (l_c[2] << 8) | l_c[3];
    for (const win::IP_ADAPTER_INFO* l_p = cfg::FirstAdapter(l_list); l_p; l_p = l_p->Next)
        for (const win::IP_ADDR_STRING* l_a = &l_p->IpAddressList; l_a; l_a = l_a->Next) {
            const win::ULONG l_nOwn = HostOrder(l_a->IpAddress);
            const win::ULONG l_nMask = HostOrder(l_a->IpMask);
            // A mask of zero would make both sides of the comparison below zero, so that any
            // candidate would match.
            if (l_nOwn == 0 || l_nMask == 0) continue; // Windows' empty list: 0.0.0.0
            if ((l_nOwn & l_nMask) == (l_nCandidate & l_nMask)) return true;
        }
    return false;
}

} // namespace

QVSearchIpDevice::QVSearchIpDevice()
    : m_pPool(GetRegistryPool()), m_strComputerIni(GetComputerIniPath()) {}

QVSearchIpDevice::~QVSearchIpDevice() = default;

std::vector<std::wstring> QVSearchIpDevice::Candidates(const std::wstring& p_strText) {
    QVStringlist l_items;
    l_items.Split(p_strText);
    std::vector<std::wstring> l_out;
    std::size_t l_nBeyond = 0;
    for (const std::wstring& l_strItem : l_items) {
        const std::size_t l_nFirst = l_strItem.find_first_not_of(L" \t");
        const std::wstring l_str =
            l_nFirst == std::wstring::npos
                ? std::wstring()
                : l_strItem.substr(l_nFirst, l_strItem.find_last_not_of(L" \t") - l_nFirst + 1);
        // Leading zeros read as octal to some and as decimal to others: refused, not guessed.
        if (!QVNetworkAdapters::IsUsableIpAddress(l_str) || Format(OctetsOf(l_str)) != l_str) {
            QV_LOG_ERROR(L"No address, skipped: \"" + l_strItem.substr(0, kLoggedItemChars) +
                         L"\"");
            continue;
        }
        // Comes before the limit check, so a repeat of an accepted address is not counted among
        // the candidates past the limit.
        if (std::find(l_out.begin(), l_out.end(), l_str) != l_out.end()) continue;
        if (l_out.size() == kMaxCandidates) {
            ++l_nBeyond;
            continue;
        }
        l_out.push_back(l_str);
    }
    if (l_nBeyond)
        QV_LOG_ERROR(std::to_wstring(l_nBeyond) + L" candidates past the first " +
                     std::to_wstring(kMaxCandidates) + L" skipped");
    return l_out;
}

bool QVSearchIpDevice::Probe(const std::wstring& p_strAddress) {
    std::shared_ptr<idll::NetworkComponentInterface> l_pComponent =
        idll::GetNetworkComponentObject();
    l_pComponent->SetAddress(p_strAddress);
    return l_pComponent->Probe();
}

void QVSearchIpDevice::Search() {
    if (m_strAddress.empty()) return;
    QVNetworkAdapters l_adapters(&m_strComputerIni, *m_pPool);
    l_adapters.ScanRegistry();
    const std::wstring l_strComponent = l_adapters.GetIpAddress(kComponentAdapter);
    const Octets l_mask = OctetsOf(l_adapters.GetSubnetMask(kComponentAdapter));
    Octets l_network = OctetsOf(l_strComponent);
    for (std::size_t l_i = 0; l_i < 4; ++l_i) l_network[l_i] &= l_mask[l_i];

    const std::vector<std::wstring> l_candidates = Candidates(m_strAddress);
    if (l_candidates.empty() || l_strComponent.empty()) return;
    m_bFound = false;
    const bool l_bAdmin = QVCurrentUser::IsUserAdmin();
    for (const std::wstring& l_strCandidate : l_candidates) {
        if (m_bFound) break;
        PumpMessages();
        // Set before the probe, so it names the candidate tried last even when none answers.
        m_strHost = l_strCandidate;
        QV_LOG_VALUE(5, l_strCandidate);
        m_bFound = Probe(l_strCandidate);
        if (m_bFound || !l_bAdmin) continue;
        const Octets l_c = OctetsOf(l_strCandidate);
        // One differing octet puts the candidate outside. The break leaves only this octet loop,
        // so ReachSubnetOf runs at most once for a candidate.
        for (std::size_t l_i = 0; l_i < 4; ++l_i)
            if ((l_c[l_i] & l_mask[l_i]) != l_network[l_i]) {
                ReachSubnetOf(l_strCandidate, l_candidates);
                break;
            }
        // Also reached when the candidate lies inside the subnet or no address could be added; the
        // second probe is then a plain retry.
        m_bFound = Probe(l_strCandidate);
    }
}

void QVSearchIpDevice::ReachSubnetOf(const std::wstring& p_strCandidate,
                                     const std::vector<std::wstring>& p_candidates) {
    if (PcReaches(p_strCandidate)) {
        QV_LOG_MESSAGE(5, L"The PC has an address in the subnet of " + p_strCandidate);
        return;
    }
    Octets l_try = OctetsOf(p_strCandidate);
    const bool l_bDown = l_try[3] == 1;
    int l_nTries = 0;
    for (int l_n = l_bDown ? 254 : 1; l_n >= 1 && l_n <= 254 && l_nTries < kTemporaryTries;
         l_n += l_bDown ? -1 : 1) {
        l_try[3] = static_cast<unsigned>(l_n);
        const std::wstring l_strTry = Format(l_try);
        // The PC must never take the address of the device it looks for.
        if (std::find(p_candidates.begin(), p_candidates.end(), l_strTry) != p_candidates.end())
            continue;
        // Counted after the candidate check, so skipped candidates cost no try, while an answered
        // ping and a failed add do.
        ++l_nTries;
        net::IcmpPing::Reply l_reply;
        // An address that answers belongs to another device. Silence can take the full timeout, so
        // five tries may wait 25 s in pings alone.
        if (net::IcmpPing::Ping(l_strTry, l_reply, kPingTimeoutMs, kPingDataSize)) {
            QV_LOG_MESSAGE(3, l_strTry + L" answers: taken");
            continue;
        }
        if (net::IpAddressAdder::Instance().AddIPAddress(l_strTry, kComponentAdapter)) return;
    }
    QV_LOG_ERROR(L"No temporary address to reach " + p_strCandidate + L": none added");
}
