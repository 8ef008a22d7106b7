#pragma once
// The machine's electronic type plate, read over Modbus/TCP: the cell controller's IPv4
// address and the machine's commission number. Start connects on the calling thread and hands
// the exchange (one request, its reply) to a worker; the caller polls IsFinished or IsValid
// once a second and then reads the values:
//
//   Wiren::InstTypePlate l_plate;
//   l_plate.SetAddress(L"172.16.17.4");
//   l_plate.SetPort(502);
//   if (!l_plate.Ping()) return;                 // no plate on the component network
//   if (l_plate.Start())
//       for (int l_n = 0; l_n < 60 && !l_plate.IsFinished(); ++l_n) win::Sleep(1000);
//   if (l_plate.IsValid()) Use(l_plate.GetIpAddress(), l_plate.GetKomission());
//
// Threads: one caller thread (Start, the getters, the destructor) and one worker per exchange.
// The worker stores the values before valid and valid before finished, each with release
// order, so a caller that saw finished or valid reads the whole exchange. Start first waits
// for the worker of an earlier exchange, which owns the socket until it ends.
//
// Failures: a connection that cannot be made (refused, unresolvable, unreachable), a failed
// send, a failed or timed-out receive, a reply closed short or one that is not the answer to
// the request each end the exchange finished and not valid; the socket exception has logged
// its operation and code, the refused reply is logged here. A reply that counts writes
// "IpAddress" and "Komission" to the application profile's "Electronic Type Plate", also
// when its commission number is 0 (not valid).

#include "foundation/process/GWorkerThreadAddOn.h"
#include "network/sockets/CBlockingSocket.h"
#include "network/typeplate/TypePlateReply.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>

namespace Wiren {

class InstTypePlate : public GWorkerThreadAddOn<InstTypePlate> {
public:
    // Seconds for the request's send and for the whole reply.
    static constexpr int kDefaultTimeoutSeconds = 10;

    InstTypePlate() = default;
    // Waits for a running exchange, then closes the socket.
    ~InstTypePlate() override;

    // Dotted IPv4 text or a host name.
    void SetAddress(const std::wstring& p_strAddress) { m_strAddress = p_strAddress; }
    void SetPort(unsigned short p_nPort) { m_nPort = p_nPort; }
    // Shortens the exchange's waits (tests); at least one second.
    void SetTimeout(int p_nSeconds) { m_nTimeout = p_nSeconds < 1 ? 1 : p_nSeconds; }

    // An ICMP echo to the address (5000 ms, 32 bytes); true when it was answered.
    bool Ping() const;
    // Connects and starts the exchange; returns once the worker runs. A connection that fails
    // ends the exchange at once (finished, not valid) and returns false, so that no caller
    // waits out its limit for a worker that never started.
    bool Start();

    bool IsValid() const { return m_bValid.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_bFinished.load(std::memory_order_acquire); }
    // "%u.%u.%u.%u" of the four octets when valid, else empty.
    std::wstring GetIpAddress() const;
    // The commission number in decimal, padded with "0" on the left to five characters;
    // "00000" when not valid.
    std::wstring GetKomission() const;

protected:
    void Callback() override;

private:
    bool Connect();
    // Sends the request and takes the reply; the data when it counts.
    std::optional<TypePlateData> Exchange();
    void Finish(const std::optional<TypePlateData>& p_data);

    static std::wstring FormatAddress(const std::array<unsigned char, 4>& p_octets);
    static std::wstring FormatKomission(unsigned short p_nKomission);

    std::wstring m_strAddress;
    unsigned short m_nPort = 0;
    std::atomic<int> m_nTimeout{kDefaultTimeoutSeconds};
    std::atomic<bool> m_bValid{false};
    std::atomic<bool> m_bFinished{false};
    net::CBlockingSocket m_socket; // the worker's while an exchange runs
    // Written by the worker before valid; read only after valid was seen.
    std::array<unsigned char, 4> m_octets{};
    unsigned short m_nKomission = 0;
};

} // namespace Wiren
