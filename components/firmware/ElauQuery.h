#pragma once
// The servo controller's query on TCP port 5000: a 22-byte request naming an object (the
// controller itself or one drive) and two parameters, answered by a 43-byte reply that holds
// the object's firmware text.
//
//   const ElauQueryRequest l_request(0x8301, 51, 21);
//   l_socket.Write(l_request.Bytes().data(), ElauQueryRequest::kSize, 15);
//   ElauQueryReply l_reply;
//   while (l_reply.Missing() > 0) {
//       int l_n = l_socket.Receive(l_buffer, static_cast<int>(l_reply.Missing()), 15);
//       if (l_n == 0) break;                   // closed before the reply was whole
//       l_reply.Add(l_buffer, static_cast<size_t>(l_n));
//   }
//   if (l_reply.IsValid()) Use(l_reply.GetText());
//
// The reply's length is fixed, so one read may bring part of it: it counts only once all 43
// bytes are in. Byte 12 non-zero marks the value valid; bytes 13 to 32 hold it as ASCII text up
// to the first zero byte among them. The other bytes are the controller's and are not read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class ElauQueryRequest {
public:
    static constexpr std::size_t kSize = 22;

    // Little-endian, packed: BB BB, 16 (the bytes that follow, 4 bytes), 2E, 00, 1 (4 bytes),
    // the object (2 bytes), parameter 1 and parameter 2 (4 bytes each).
    ElauQueryRequest(std::uint16_t p_nObject, std::uint32_t p_nParam1, std::uint32_t p_nParam2);

    const std::array<char, kSize>& Bytes() const { return m_bytes; }

private:
    std::array<char, kSize> m_bytes{};
};

class ElauQueryReply {
public:
    static constexpr std::size_t kSize = 43;
    static constexpr std::size_t kValidAt = 12;
    static constexpr std::size_t kTextAt = 13;
    static constexpr std::size_t kTextSize = 20;

    // Takes up to Missing() of the bytes; the rest belongs to no reply and is dropped.
    void Add(const char* p_pBytes, std::size_t p_nLength);
    std::size_t Missing() const { return kSize - m_nReceived; }
    std::size_t Received() const { return m_nReceived; }

    // Whole, marked valid, and its text printable ASCII: a reply with other bytes in its text
    // is no firmware text of the controller's, and reads as invalid.
    bool IsValid() const;
    // The text of a valid reply (at most 20 characters); "" otherwise.
    std::wstring GetText() const;

private:
    std::size_t TextLength() const;

    std::array<unsigned char, kSize> m_bytes{};
    std::size_t m_nReceived = 0;
};
