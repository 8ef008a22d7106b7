#pragma once
// The plate's one Modbus/TCP exchange: the request it is sent, and its reply taken in as the
// bytes arrive. The request asks for input registers 0 to 9 of unit 1 (function 4) with a
// length field of 10 and four trailing zero bytes, as the plate's own program expects. The
// reply is the 7-byte header, the function, the byte count and the ten registers big-endian:
//
//   Wiren::TypePlateReply l_reply;
//   while (l_reply.GetState() == Wiren::TypePlateReply::State::Incomplete) {
//       int l_n = l_socket.Receive(l_buffer, static_cast<int>(l_reply.Missing()), 10);
//       if (l_n == 0) break;                        // closed before the reply was whole
//       l_reply.Add(l_buffer, static_cast<size_t>(l_n));
//   }
//   if (auto l_data = l_reply.GetData()) ...
//
// The reply counts only when its transaction and protocol are 0, its function 4 and its byte
// count 20; its length field is not relied on (the request's own miscounts). Its length comes
// from the byte count once the first nine bytes are in, so a reply read in pieces reads the
// same as one read at once, and nothing past its end is asked for.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace Wiren {

// The request, byte for byte: 00 00 00 00 00 0A 01 04 00 00 00 0A 00 00 00 00.
constexpr std::size_t kTypePlateRequestSize = 16;
extern const std::array<char, kTypePlateRequestSize> kTypePlateRequest;

// What the plate holds: the cell controller's address and the machine's commission number.
struct TypePlateData {
    // In the order they are written: register 5 holds octets 2 and 1 (high byte, low byte),
    // register 6 octets 4 and 3.
    std::array<unsigned char, 4> octets{};
    unsigned short nKomission = 0; // register 7
};

class TypePlateReply {
public:
    // The header, the function and the byte count, then twenty bytes of registers.
    static constexpr std::size_t kHeadSize = 9;
    static constexpr std::size_t kReplySize = kHeadSize + 20;

    enum class State {
        Incomplete, // more bytes are needed
        Complete,   // a reply that counts has arrived whole
        Refused,    // its head is not the answer to the request; nothing more is needed
    };

    // Takes up to Missing() of the bytes; the rest belongs to no reply and is dropped.
    void Add(const char* p_pBytes, std::size_t p_nLength);
    // Bytes still needed: up to the head first, then up to the end of the reply; 0 once it is
    // complete or refused.
    std::size_t Missing() const;
    State GetState() const { return m_state; }
    std::size_t Received() const { return m_nReceived; }
    // Why the head was refused ("function 0x84 (exception 2)", "transaction 1", ...).
    const std::wstring& RefusedWhy() const { return m_strRefused; }
    // The data of a complete reply; nothing otherwise.
    std::optional<TypePlateData> GetData() const;

private:
    void CheckHead();

    std::array<unsigned char, kReplySize> m_bytes{};
    std::size_t m_nReceived = 0;
    State m_state = State::Incomplete;
    std::wstring m_strRefused;
};

} // namespace Wiren
