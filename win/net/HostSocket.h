#pragma once
// Inside the sockets: the host's TCP sockets behind plain types, so that the Winsock code never
// meets the host's socket headers and their macros. Descriptors are non-blocking; the Winsock
// layer does its own waiting. Errors come back as Winsock codes.

#include "win/core/Types.h"
#include "win/net/AddressMap.h"

#include <vector>

namespace win::net::host {

// A new stream socket, or -1 with the code in p_dwError.
int OpenStream(DWORD& p_dwError);
void Close(int p_fd);
// Wakes a wait on the descriptor and ends both directions.
void Shutdown(int p_fd);

// Starts the connect: 0 once connected, WSAEWOULDBLOCK while it goes on, else the failure.
DWORD StartConnect(int p_fd, const Endpoint& p_endpoint);
// The outcome of a connect that went on (SO_ERROR): 0 or the failure.
DWORD ConnectOutcome(int p_fd);

// Bytes moved (0 at the peer's end of a receive), or -1 with the code (WSAEWOULDBLOCK when the
// call would wait). Sending never raises SIGPIPE.
long Send(int p_fd, const char* p_pBuffer, size_t p_nLength, DWORD& p_dwError);
long Receive(int p_fd, char* p_pBuffer, size_t p_nLength, DWORD& p_dwError);
// Bytes waiting to be received.
long Available(int p_fd);

struct PollItem {
    int fd = -1;
    bool bWantRead = false;
    bool bWantWrite = false;
    bool bReadable = false; // data, the peer's end or an error waits
    bool bWritable = false;
    bool bFailed = false; // an error or hang-up on the descriptor
};
// Waits up to p_nTimeoutMs of real time (-1: for ever) until an item is ready; the number of
// ready items, or -1 with the code.
int Poll(std::vector<PollItem>& p_items, int p_nTimeoutMs, DWORD& p_dwError);

} // namespace win::net::host
