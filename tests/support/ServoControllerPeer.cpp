/*
 * Plays one device with two servers: a Python script that answers queries from a JSON table, and
 * an FtpPeer for its files. The constructor starts the script first and the FTP server second, and
 * a failure of either leaves as an exception. NetworkIni then maps both ports of one emulated
 * address, and Requests and Connections read what the script has recorded so far.
 */
#include "tests/support/ServoControllerPeer.h"

#include <fstream>

namespace qvtest {

namespace {

// The kind picks the one payload key, while "close" and "split" are written for each kind.
// Invalid, with bClose false and nSplitAt 0, gives {"invalid": true, "close": false, "split": 0}.
std::string Json(const ServoControllerPeer::Reply& p_reply) {
    using Kind = ServoControllerPeer::Reply::Kind;
    std::string l_str = "{";
    switch (p_reply.kind) {
    case Kind::Text:
        l_str += "\"text\": " + JsonString(p_reply.strBytes, true);
        break;
    case Kind::Invalid:
        l_str += "\"invalid\": true";
        break;
    case Kind::Raw:
        l_str += "\"raw\": " + JsonString(p_reply.strBytes, true);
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

// Two digits make a byte: "0A1f" gives 0x0A and 0x1F. An odd digit at the end is dropped.
std::string FromHex(const std::string& p_strHex) {
    std::string l_str;
    for (size_t l_i = 0; l_i + 1 < p_strHex.size(); l_i += 2)
        l_str += static_cast<char>(std::stoi(p_strHex.substr(l_i, 2), nullptr, 16));
    return l_str;
}

} // namespace

ServoControllerPeer::ServoControllerPeer(const Table& p_table, const std::string& p_strFtpRoot,
                                         const FtpPeer::Options& p_ftpOptions) {
    // JSON allows only strings as keys, so an object number such as 12 is written as "12".
    const std::string l_strTable = JsonReplyTable(
        p_table, [](auto p_nObject) { return "\"" + std::to_string(p_nObject) + "\""; }, Json);
    m_process.StartPython("servo_controller.py", "table.json", l_strTable,
                          "the servo controller peer");
    m_pFtp = std::make_unique<FtpPeer>(p_strFtpRoot, kFtpUser, kFtpPassword, p_ftpOptions);
}

std::string ServoControllerPeer::NetworkIni(const std::string& p_strAddress) const {
    return "[Network]\n" + p_strAddress + ":5000=127.0.0.1:" + std::to_string(QueryPort()) + "\n" +
           p_strAddress + ":21=127.0.0.1:" + std::to_string(m_pFtp->Port()) + "\n";
}

std::vector<ServoControllerPeer::Request> ServoControllerPeer::Requests() const {
    std::vector<Request> l_requests;
    for (const auto& l_fields : ReadRecordLines(m_process.State() + "/requests")) {
        // Lines without a second field are passed over, so an index in the result need not match
        // the line in the file.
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
    // The 0 remains when the file cannot be opened.
    int l_n = 0;
    std::ifstream(m_process.State() + "/connections") >> l_n;
    return l_n;
}

} // namespace qvtest
