#pragma once
// The cell controller's reply as it arrives: bytes gathered up to the end of the line that
// holds "</methodResponse>", whatever the length of its lines, and read as Windows-1252. The
// worker hands over each receive; the peer's close ends a reply whose closing tag has come.
//
//   Wiren::CellControllerReply l_reply;
//   while (l_reply.GetState() == Wiren::CellControllerReply::State::Incomplete) {
//       const int l_n = l_socket.Receive(l_buffer, sizeof l_buffer, 10);
//       if (l_n == 0) { l_reply.PeerClosed(); break; }
//       l_reply.Add(l_buffer, static_cast<size_t>(l_n));
//   }
//   if (l_reply.GetState() == Wiren::CellControllerReply::State::Complete) Use(l_reply.GetText());
//
// A reply that passes kMaxBytes before its end is refused (TooLong) and its bytes dropped:
// nothing the controller sends may take the program's memory.

#include <cstddef>
#include <string>

namespace Wiren {

class CellControllerReply {
public:
    static constexpr size_t kMaxBytes = 1024 * 1024;
    static constexpr const char* kClosingTag = "</methodResponse>";

    enum class State { Incomplete, Complete, TooLong };

    // Takes bytes while incomplete; bytes after the reply's end are not part of it.
    void Add(const char* p_pBytes, size_t p_nSize);
    // The peer has closed: complete when the closing tag came, even without its line feed.
    State PeerClosed();

    State GetState() const { return m_state; }
    // Bytes taken so far (of a complete reply: its length; of a refused one: 0).
    size_t Received() const { return m_strBytes.size(); }
    // The reply's text when complete, line ends included; else empty.
    std::wstring GetText() const;

private:
    std::string m_strBytes;
    State m_state = State::Incomplete;
    size_t m_nTagEnd = std::string::npos; // just after the closing tag, once it came
};

} // namespace Wiren
