#include "tests/support/ServoControllerPeer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qvtest {

namespace {

std::string PeerScript() {
    const char* l_psz = std::getenv("QUOVANE_SOURCE_DIR");
    std::string l_strBase = l_psz && *l_psz ? l_psz : QUOVANE_SOURCE_DIR_FALLBACK;
    return l_strBase + "/tests/peers/servo_controller.py";
}

// A JSON string in which each byte stands for the character of its value.
std::string JsonBytes(const std::string& p_str) {
    std::string l_str = "\"";
    for (unsigned char l_c : p_str) {
        if (l_c == '"' || l_c == '\\') {
            l_str += '\\';
            l_str += static_cast<char>(l_c);
        } else if (l_c < 0x20 || l_c >= 0x7F) {
            char l_sz[8];
            std::snprintf(l_sz, sizeof l_sz, "\\u%04x", l_c);
            l_str += l_sz;
        } else {
            l_str += static_cast<char>(l_c);
        }
    }
    return l_str + "\"";
}

std::string Json(const ServoControllerPeer::Reply& p_reply) {
    using Kind = ServoControllerPeer::Reply::Kind;
    std::string l_str = "{";
    switch (p_reply.kind) {
    case Kind::Text:
        l_str += "\"text\": " + JsonBytes(p_reply.strBytes);
        break;
    case Kind::Invalid:
        l_str += "\"invalid\": true";
        break;
    case Kind::Raw:
        l_str += "\"raw\": " + JsonBytes(p_reply.strBytes);
        break;
    case Kind::Nothing:
        l_str += "\"nothing\": true";
        break;
    case Kind::Gone:
        l_str += "\"gone\": true";
        break;
    }
    l_str += std::string(", \"close\": ") + (p_reply.bClose ? "true" : "false");
    return l_str + ", \"split\": " + std::to_string(p_reply.nSplitAt) + "}";
}

std::string FromHex(const std::string& p_strHex) {
    std::string l_str;
    for (size_t l_i = 0; l_i + 1 < p_strHex.size(); l_i += 2)
        l_str += static_cast<char>(std::stoi(p_strHex.substr(l_i, 2), nullptr, 16));
    return l_str;
}

} // namespace

ServoControllerPeer::ServoControllerPeer(const Table& p_table, const std::string& p_strFtpRoot) {
    std::string l_strJson = "{";
    for (const auto& [l_nObject, l_replies] : p_table) {
        if (l_strJson.size() > 1) l_strJson += ",\n";
        l_strJson += "\"" + std::to_string(l_nObject) + "\": [";
        for (size_t l_i = 0; l_i < l_replies.size(); ++l_i)
            l_strJson += (l_i ? ", " : "") + Json(l_replies[l_i]);
        l_strJson += "]";
    }
    l_strJson += "}\n";
    const std::string l_strTable = m_process.State() + "/table.json";
    std::ofstream(l_strTable, std::ios::binary) << l_strJson;
    // Debian's interpreter, whatever python3 the PATH names first.
    m_process.Start({"/usr/bin/python3", PeerScript(), m_process.State(), l_strTable},
                    "the servo controller peer");
    m_pFtp = std::make_unique<FtpPeer>(p_strFtpRoot, kFtpUser, kFtpPassword);
}

std::string ServoControllerPeer::NetworkIni(const std::string& p_strAddress) const {
    return "[Network]\n" + p_strAddress + ":5000=127.0.0.1:" + std::to_string(QueryPort()) + "\n" +
           p_strAddress + ":21=127.0.0.1:" + std::to_string(m_pFtp->Port()) + "\n";
}

std::vector<ServoControllerPeer::Request> ServoControllerPeer::Requests() const {
    std::ifstream l_in(m_process.State() + "/requests");
    std::vector<Request> l_requests;
    for (std::string l_strLine; std::getline(l_in, l_strLine);) {
        std::vector<std::string> l_fields;
        std::istringstream l_line(l_strLine);
        for (std::string l_str; std::getline(l_line, l_str, '\t');) l_fields.push_back(l_str);
        if (l_fields.size() < 2) continue;
        Request l_request;
        l_request.bOk = l_fields[0] == "ok";
        l_request.strBytes = FromHex(l_fields[1]);
        if (l_fields.size() > 2) l_request.strWhy = l_fields[2];
        l_requests.push_back(l_request);
    }
    return l_requests;
}

int ServoControllerPeer::Connections() const {
    int l_n = 0;
    std::ifstream(m_process.State() + "/connections") >> l_n;
    return l_n;
}

} // namespace qvtest
