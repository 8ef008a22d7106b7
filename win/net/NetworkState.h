#pragma once
// The machine's network state: what Windows keeps for the logon session and until the next
// boot, shared by every process of the machine (the program, quovane-machine, a child): the
// share connections (NetUse.h) and the PC's live addresses. It lives in network.db, an SQLite
// store in the machine root; a boot (win::machine::Boot) resets it through ResetForBoot.
// Passwords are never stored.
//
// The live addresses are those the registry gave each adapter at the last boot (Adapters.h;
// with DHCP on, its lease), plus those added since (AddIPAddress). A change of the registry
// takes effect at the next boot, as on Windows; the machine's first use of its network counts
// as its first boot.

#include "win/core/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win::net {

// An IPv4 address the PC answers on.
struct LiveAddress {
    DWORD nContext = 0; // the address's own number, never reused; given by AddLiveAddress
    std::wstring strAddress;
    std::wstring strMask;
    DWORD nAdapterIndex = 0;
    bool bAdded = true; // added while running; a boot drops it
    // An added address answers from this machine-clock time on (ms since 1970): Windows first
    // makes sure no other host has it. 0: at once.
    ULONGLONG nAnswersFromMs = 0;
};

std::vector<LiveAddress> LiveAddresses();
// The machine clock's wall time in ms since 1970, the time of LiveAddress::nAnswersFromMs.
ULONGLONG AddressClockMs();
// Adds the address and sets its context. ERROR_ALREADY_EXISTS when the PC has it already,
// ERROR_INVALID_PARAMETER for a text that is no dotted IPv4 address.
DWORD AddLiveAddress(LiveAddress& p_address);
// ERROR_INVALID_PARAMETER for a context that names no address.
DWORD RemoveLiveAddress(DWORD p_nContext);

// An adapter as the last boot brought it up.
struct AdapterState {
    DWORD nAdapterIndex = 0;
    bool bDhcp = false;
    std::vector<std::wstring> gateways;
};
std::vector<AdapterState> AdapterStates();

// One connection of the logon session to a share (a use, in Windows' words).
struct ShareConnection {
    std::wstring strRemote; // "\\SRV\backup\m1", as given
    std::wstring strServer;
    std::wstring strShare;
    std::wstring strUser;
    DWORD nUses = 1;
    // The share's tree connect: the connections to one share share it, and handles opened on
    // the share live as long as it does.
    std::int64_t nTree = 0;
};

// The connections as last committed by any process of the machine, oldest first.
std::vector<ShareConnection> ShareConnections();

// What a boot does: every share connection and the addresses added since the last boot go,
// and the adapters take the registry's addresses. Returns a Win32 code.
DWORD ResetForBoot();

} // namespace win::net
