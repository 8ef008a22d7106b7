// The electronic type plate for the tests: a Modbus/TCP server made with libmodbus on
// 127.0.0.1 at a free port, serving ten input registers (or fewer) to one connection after
// another until it is killed.
//
//   typeplate_peer STATE_DIR [--registers N] [--set INDEX=VALUE]... [--raw MODE]
//
// It writes its port to STATE_DIR/port once it listens, and appends each request it gets to
// STATE_DIR/requests as one line of hexadecimal bytes. libmodbus reads the twelve bytes of a
// read request (by its function code); the peer reads the plate request's four trailing zero
// bytes itself, so the line shows all sixteen. libmodbus then answers from its register map, or
// with its exception reply when the map has fewer registers than asked for.
//
// --raw answers what libmodbus never sends, from the same registers:
//   short        the first 24 bytes of the reply, then the connection closes
//   split        the whole reply in two writes 100 ms apart
//   transaction  the reply with transaction 1
//   count        byte count 18 and nine registers
//   silence      nothing, until the other side closes
//   close        the connection closes at once

#include <modbus.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPlateRegisters = 10;

struct Options {
    std::string strState;
    int nRegisters = kPlateRegisters;
    std::vector<std::pair<int, int>> sets;
    std::string strRaw;
};

[[noreturn]] void Usage(const char* p_pszWhy) {
    std::fprintf(stderr, "typeplate_peer: %s\n", p_pszWhy);
    std::exit(2);
}

Options ParseOptions(int p_nArgs, char** p_ppArgs) {
    if (p_nArgs < 2) Usage("no state folder");
    Options l_options;
    l_options.strState = p_ppArgs[1];
    for (int l_i = 2; l_i < p_nArgs; ++l_i) {
        const std::string l_strArg = p_ppArgs[l_i];
        if (l_i + 1 >= p_nArgs) Usage("an option without its value");
        const std::string l_strValue = p_ppArgs[++l_i];
        if (l_strArg == "--registers") {
            l_options.nRegisters = std::atoi(l_strValue.c_str());
        } else if (l_strArg == "--set") {
            const size_t l_nEq = l_strValue.find('=');
            if (l_nEq == std::string::npos) Usage("--set INDEX=VALUE");
            l_options.sets.emplace_back(std::stoi(l_strValue.substr(0, l_nEq)),
                                        std::stoi(l_strValue.substr(l_nEq + 1), nullptr, 0));
        } else if (l_strArg == "--raw") {
            l_options.strRaw = l_strValue;
        } else {
            Usage("unknown option");
        }
    }
    return l_options;
}

// Up to p_nLength bytes, waiting at most p_nMs for each; the bytes that came.
std::string ReadFor(int p_fd, size_t p_nLength, int p_nMs) {
    std::string l_str;
    while (l_str.size() < p_nLength) {
        pollfd l_poll{p_fd, POLLIN, 0};
        if (::poll(&l_poll, 1, p_nMs) <= 0) break;
        char l_buffer[64];
        const size_t l_nWant = std::min(sizeof l_buffer, p_nLength - l_str.size());
        const ssize_t l_n = ::recv(p_fd, l_buffer, l_nWant, 0);
        if (l_n <= 0) break;
        l_str.append(l_buffer, static_cast<size_t>(l_n));
    }
    return l_str;
}

void SendAll(int p_fd, const std::string& p_strBytes) {
    size_t l_nSent = 0;
    while (l_nSent < p_strBytes.size()) {
        const ssize_t l_n =
            ::send(p_fd, p_strBytes.data() + l_nSent, p_strBytes.size() - l_nSent, MSG_NOSIGNAL);
        if (l_n <= 0) return;
        l_nSent += static_cast<size_t>(l_n);
    }
}

void AppendRequest(const Options& p_options, const std::string& p_strBytes) {
    std::string l_strLine;
    for (unsigned char l_c : p_strBytes) {
        char l_sz[4];
        std::snprintf(l_sz, sizeof l_sz, "%s%02X", l_strLine.empty() ? "" : " ", l_c);
        l_strLine += l_sz;
    }
    std::ofstream(p_options.strState + "/requests", std::ios::app) << l_strLine << "\n";
}

// A reply to the request as the plate's own controller gives it, with its fields changed as
// the raw mode asks.
std::string RawReply(const Options& p_options, const modbus_mapping_t* p_pMap,
                     const uint8_t* p_pRequest) {
    const int l_nTransaction =
        p_options.strRaw == "transaction" ? 1 : (p_pRequest[0] << 8 | p_pRequest[1]);
    const int l_nRegisters = p_options.strRaw == "count" ? kPlateRegisters - 1 : kPlateRegisters;
    std::string l_str;
    l_str += static_cast<char>(l_nTransaction >> 8);
    l_str += static_cast<char>(l_nTransaction & 0xFF);
    l_str += std::string(2, '\0');
    const int l_nLength = 3 + 2 * l_nRegisters;
    l_str += static_cast<char>(l_nLength >> 8);
    l_str += static_cast<char>(l_nLength & 0xFF);
    l_str += static_cast<char>(p_pRequest[6]);
    l_str += '\x04';
    l_str += static_cast<char>(2 * l_nRegisters);
    for (int l_i = 0; l_i < l_nRegisters; ++l_i) {
        const int l_nValue =
            l_i < p_pMap->nb_input_registers ? p_pMap->tab_input_registers[l_i] : 0;
        l_str += static_cast<char>(l_nValue >> 8);
        l_str += static_cast<char>(l_nValue & 0xFF);
    }
    return l_str;
}

void Serve(const Options& p_options, modbus_t* p_pContext, modbus_mapping_t* p_pMap) {
    uint8_t l_request[MODBUS_TCP_MAX_ADU_LENGTH];
    const int l_nLength = modbus_receive(p_pContext, l_request);
    if (l_nLength <= 0) return;
    const int l_fd = modbus_get_socket(p_pContext);
    std::string l_strRequest(reinterpret_cast<const char*>(l_request), l_nLength);
    l_strRequest += ReadFor(l_fd, 4, 2000);
    AppendRequest(p_options, l_strRequest);

    const std::string& l_strRaw = p_options.strRaw;
    if (l_strRaw.empty()) {
        modbus_reply(p_pContext, l_request, l_nLength, p_pMap);
    } else if (l_strRaw == "close") {
        return;
    } else if (l_strRaw == "short") {
        SendAll(l_fd, RawReply(p_options, p_pMap, l_request).substr(0, 24));
        return;
    } else if (l_strRaw == "split") {
        const std::string l_strReply = RawReply(p_options, p_pMap, l_request);
        SendAll(l_fd, l_strReply.substr(0, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SendAll(l_fd, l_strReply.substr(5));
    } else if (l_strRaw != "silence") {
        SendAll(l_fd, RawReply(p_options, p_pMap, l_request));
    }
    // The other side ends the exchange; a client that never does is let go after a minute.
    ReadFor(l_fd, 1 << 20, 60000);
}

} // namespace

int main(int p_nArgs, char** p_ppArgs) {
    const Options l_options = ParseOptions(p_nArgs, p_ppArgs);
    modbus_mapping_t* l_pMap = modbus_mapping_new(0, 0, 0, l_options.nRegisters);
    if (!l_pMap) Usage("no register map");
    for (const auto& [l_nIndex, l_nValue] : l_options.sets)
        if (l_nIndex >= 0 && l_nIndex < l_options.nRegisters)
            l_pMap->tab_input_registers[l_nIndex] = static_cast<uint16_t>(l_nValue);

    modbus_t* l_pContext = modbus_new_tcp("127.0.0.1", 0);
    if (!l_pContext) Usage("no context");
    int l_listenFd = modbus_tcp_listen(l_pContext, 1);
    if (l_listenFd < 0) Usage(modbus_strerror(errno));
    sockaddr_in l_address{};
    socklen_t l_nSize = sizeof l_address;
    if (::getsockname(l_listenFd, reinterpret_cast<sockaddr*>(&l_address), &l_nSize) != 0)
        Usage("no port");
    {
        // Written whole under another name first, so the test never reads half a number.
        const std::string l_strPort = l_options.strState + "/port";
        std::ofstream(l_strPort + ".new") << ntohs(l_address.sin_port) << "\n";
        std::rename((l_strPort + ".new").c_str(), l_strPort.c_str());
    }
    for (;;) {
        if (modbus_tcp_accept(l_pContext, &l_listenFd) < 0) continue;
        Serve(l_options, l_pContext, l_pMap);
        modbus_close(l_pContext); // the accepted connection; the listener stays
    }
}
