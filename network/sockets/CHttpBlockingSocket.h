#pragma once
// A blocking socket with a read buffer of 1000 bytes from which text lines are taken, for the
// line-wise replies of the cell controller.
//
//   char l_line[260];
//   int l_n = l_socket.ReadHttpHeaderLine(l_line, sizeof l_line, 10); // "...\n" and a zero
//
// Bytes received after a line stay held for the next call on the same socket; a new socket
// starts with none.

#include "network/sockets/CBlockingSocket.h"

namespace net {

class CHttpBlockingSocket : public CBlockingSocket {
public:
    static constexpr const wchar_t* kRuntimeClassName = L"CHttpBlockingSocket";
    static constexpr int kReadBufferSize = 1000;

    CHttpBlockingSocket();
    ~CHttpBlockingSocket() override;

    const wchar_t* GetRuntimeClassName() const override { return kRuntimeClassName; }

    // The next line up to and including its line feed, at most p_nMaximum - 1 bytes of it
    // copied and ended with a zero byte (a longer line is cut, and the cut logged); the whole
    // line leaves the buffer. Returns the bytes copied. Throws "ReadHeaderLine" when the peer
    // closes before a line ends or 1000 bytes hold no line feed, and Receive's exceptions.
    int ReadHttpHeaderLine(char* p_pBuffer, int p_nMaximum, int p_nSeconds);

private:
    char* m_pReadBuffer;
    int m_nHeld = 0;             // received bytes not yet handed out
    int m_nSearched = 0;         // of them, searched for a line feed already
    win::SOCKET m_hHeldFrom = 0; // the socket they came from
};

} // namespace net
