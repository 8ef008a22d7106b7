/*
 * Finds the end of a reply in a stream that may be cut at any byte, by keeping one buffer, a state
 * and the position just after the closing tag.
 */
#include "network/cellcontroller/CellControllerReply.h"

#include "win/text/Encoding.h"

#include <cstring>

namespace Wiren {

void CellControllerReply::Add(const char* p_pBytes, size_t p_nSize) {
    if (m_state != State::Incomplete || p_nSize == 0) return;
    const size_t l_nBefore = m_strBytes.size();
    m_strBytes.append(p_pBytes, p_nSize);

    if (m_nTagEnd == std::string::npos) {
        // The tag may have begun in the bytes of an earlier receive.
        const size_t l_nTag = std::strlen(kClosingTag);
        // The tag has 17 bytes, so at most 16 of them can lie in the earlier part: with 100 bytes
        // held, the search starts at 84.
        const size_t l_nFrom = l_nBefore >= l_nTag ? l_nBefore - (l_nTag - 1) : 0;
        const size_t l_nAt = m_strBytes.find(kClosingTag, l_nFrom);
        if (l_nAt != std::string::npos) m_nTagEnd = l_nAt + l_nTag;
    }
    if (m_nTagEnd != std::string::npos) {
        const size_t l_nLineEnd =
            m_strBytes.find('\n', l_nBefore > m_nTagEnd ? l_nBefore : m_nTagEnd);
        // A line feed at index kMaxBytes or beyond would make the reply too long, so it falls
        // through to the size check.
        if (l_nLineEnd != std::string::npos && l_nLineEnd < kMaxBytes) {
            m_strBytes.resize(l_nLineEnd + 1);
            m_state = State::Complete;
            return;
        }
    }
    if (m_strBytes.size() > kMaxBytes) {
        m_state = State::TooLong;
        // The swap gives the memory back, which clear() need not do.
        std::string().swap(m_strBytes);
    }
}

CellControllerReply::State CellControllerReply::PeerClosed() {
    if (m_state == State::Incomplete && m_nTagEnd != std::string::npos) m_state = State::Complete;
    return m_state;
}

std::wstring CellControllerReply::GetText() const {
    if (m_state != State::Complete) return std::wstring();
    return win::text::AnsiToWide(m_strBytes);
}

} // namespace Wiren
