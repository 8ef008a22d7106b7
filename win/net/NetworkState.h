#pragma once
// The machine's network state: what Windows keeps for the logon session and until the next
// boot, shared by every process of the machine (the program, quovane-machine, a child): the
// share connections (NetUse.h) and the PC's live addresses. It lives in network.db, an SQLite
// store in the machine root; a boot (win::machine::Boot) clears it through ResetForBoot.
// Passwords are never stored.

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
};

std::vector<LiveAddress> LiveAddresses();
// Adds the address and sets its context. ERROR_ALREADY_EXISTS when the PC has it already,
// ERROR_INVALID_PARAMETER for a text that is no dotted IPv4 address.
DWORD AddLiveAddress(LiveAddress& p_address);
// ERROR_INVALID_PARAMETER for a context that names no address.
DWORD RemoveLiveAddress(DWORD p_nContext);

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

// What a boot clears: every share connection and the addresses added since the last boot.
// Returns a Win32 code.
DWORD ResetForBoot();

} // namespace win::net
