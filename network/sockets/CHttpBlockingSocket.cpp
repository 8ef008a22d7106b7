/*
 * Cuts the received byte stream into lines. ReadHttpHeaderLine receives into the buffer until it
 * holds a line feed, copies the line out and moves the bytes behind it to the front for the next
 * call.
 */
#include "network/sockets/CHttpBlockingSocket.h"

#include "foundation/log/Log.h"
#include "network/sockets/CBlockingSocketException.h"

#include <cstring>

namespace net {

CHttpBlockingSocket::CHttpBlockingSocket() : m_pReadBuffer(new char[kReadBufferSize]()) {}

CHttpBlockingSocket::~CHttpBlockingSocket() {
    delete[] m_pReadBuffer;
    Cleanup();
}

int CHttpBlockingSocket::ReadHttpHeaderLine(char* p_pBuffer, int p_nMaximum, int p_nSeconds) {
    // Bytes of an earlier exchange would otherwise start the next one's first line.
    if (m_hHeldFrom != m_hSocket) {
        m_nHeld = 0;
        m_nSearched = 0;
        m_hHeldFrom = m_hSocket;
    }
    for (;;) {
        // The search resumes where the last one stopped, so bytes from earlier receives are not
        // looked at twice.
        for (; m_nSearched < m_nHeld; ++m_nSearched)
            if (m_pReadBuffer[m_nSearched] == '\n') break;
        if (m_nSearched < m_nHeld) break;
        const int l_nFree = kReadBufferSize - m_nHeld;
        if (l_nFree <= 0) throw new CBlockingSocketException("ReadHeaderLine");
        int l_n = Receive(m_pReadBuffer + m_nHeld, l_nFree, p_nSeconds);
        if (l_n < 1) throw new CBlockingSocketException("ReadHeaderLine");
        m_nHeld += l_n;
    }
    const int l_nLine = m_nSearched + 1;
    int l_nCopy = 0;
    // A null buffer or a maximum below 1 copies nothing, yet the line is still consumed and 0
    // returned.
    if (p_pBuffer && p_nMaximum > 0) {
        l_nCopy = l_nLine < p_nMaximum - 1 ? l_nLine : p_nMaximum - 1;
        std::memcpy(p_pBuffer, m_pReadBuffer, static_cast<size_t>(l_nCopy));
        p_pBuffer[l_nCopy] = '\0';
    }
    if (l_nCopy < l_nLine)
        QV_LOG_ERROR(L"Line of " + std::to_wstring(l_nLine) + L" bytes cut to " +
                     std::to_wstring(l_nCopy));
    // With "OK\nAB" held, the line feed is at 2 and l_nLine is 3; "AB" moves to the front and
    // m_nHeld becomes 2. The ranges may overlap, hence memmove.
    std::memmove(m_pReadBuffer, m_pReadBuffer + l_nLine, static_cast<size_t>(m_nHeld - l_nLine));
    m_nHeld -= l_nLine;
    m_nSearched = 0;
    return l_nCopy;
}

} // namespace net
