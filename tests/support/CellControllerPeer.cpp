/*
 * Turns a scenario of prepared replies into JSON, gives it to a Python script that runs as its own
 * process, and reads back what that script recorded. The scenario goes out once, at construction,
 * through the helpers that build one reply's JSON. Results come back through files in the
 * process's state folder, which Requests and MostConcurrent read afresh on each call, so they show
 * the state at that moment.
 */
#include "tests/support/CellControllerPeer.h"

#include <fstream>
#include <sstream>

namespace qvtest {

namespace {

// Raw bytes take precedence over a fault, and a fault over params; the pacing fields and "end"
// follow in each case. Strings({"a", "b"}) starts as {"params": ["a", "b"], "delay_ms": 0.
std::string Json(const CellControllerPeer::Reply& p_reply) {
    std::string l_str = "{";
    if (p_reply.bRaw) {
        l_str += "\"raw\": " + JsonString(p_reply.strRaw, true);
    } else if (p_reply.bFault) {
        l_str += "\"fault\": " + JsonString(p_reply.strFault);
    } else {
        l_str += "\"params\": [";
        for (size_t l_i = 0; l_i < p_reply.params.size(); ++l_i) {
            const auto& l_value = p_reply.params[l_i];
            if (l_i) l_str += ", ";
            // The type survives in the JSON: Status(3) gives [3], while Strings({"3"}) gives
            // ["3"].
            l_str += l_value.bInt ? std::to_string(l_value.n) : JsonString(l_value.str);
        }
        l_str += "]";
    }
    l_str += ", \"delay_ms\": " + std::to_string(p_reply.nDelayMs);
    l_str += ", \"segment\": " + std::to_string(p_reply.nSegmentBytes);
    l_str += ", \"segment_ms\": " + std::to_string(p_reply.nSegmentMs);
    l_str += ", \"line_ms\": " + std::to_string(p_reply.nLineMs);
    l_str += std::string(", \"one_line\": ") + (p_reply.bOneLine ? "true" : "false");
    l_str += ", \"end\": " + JsonString(p_reply.strEnd);
    return l_str + "}";
}

// "%41" becomes "A". A percent sign with fewer than two characters after it is kept as it stands,
// as in "a%4".
std::string PercentDecode(const std::string& p_str) {
    std::string l_str;
    for (size_t l_i = 0; l_i < p_str.size(); ++l_i) {
        if (p_str[l_i] == '%' && l_i + 2 < p_str.size()) {
            l_str += static_cast<char>(std::stoi(p_str.substr(l_i + 1, 2), nullptr, 16));
            l_i += 2;
        } else {
            l_str += p_str[l_i];
        }
    }
    return l_str;
}

std::string ReadAll(const std::string& p_strPath) {
    std::ifstream l_in(p_strPath, std::ios::binary);
    std::ostringstream l_out;
    l_out << l_in.rdbuf();
    return l_out.str();
}

} // namespace

CellControllerPeer::Reply
CellControllerPeer::Reply::Strings(std::initializer_list<std::string> p_values) {
    Reply l_reply;
    for (const auto& l_str : p_values) l_reply.params.push_back({false, l_str, 0});
    return l_reply;
}

CellControllerPeer::Reply CellControllerPeer::Reply::Status(int p_n) {
    Reply l_reply;
    l_reply.params.push_back({true, "", p_n});
    return l_reply;
}

CellControllerPeer::Reply CellControllerPeer::Reply::Fault(const std::string& p_strText) {
    Reply l_reply;
    l_reply.bFault = true;
    l_reply.strFault = p_strText;
    return l_reply;
}

CellControllerPeer::Reply CellControllerPeer::Reply::Raw(const std::string& p_strBytes) {
    Reply l_reply;
    l_reply.bRaw = true;
    l_reply.strRaw = p_strBytes;
    return l_reply;
}

CellControllerPeer::CellControllerPeer(const Scenario& p_scenario) {
    const std::string l_strScenario = JsonReplyTable(
        p_scenario, [](const std::string& p_strMethod) { return JsonString(p_strMethod); }, Json);
    m_process.StartPython("cell_controller.py", "scenario.json", l_strScenario,
                          "the cell controller peer");
}

std::string CellControllerPeer::NetworkIni(const std::string& p_strAddress) const {
    return "[Network]\n" + p_strAddress + ":2003=127.0.0.1:" + std::to_string(Port()) + "\n";
}

std::vector<CellControllerPeer::Request> CellControllerPeer::Requests() const {
    std::vector<Request> l_requests;
    // The fields are taken by copy to be decoded in place. Decoding comes after the split at tabs,
    // so an encoded tab (%09) inside a value does not start a new field.
    for (auto l_fields : ReadRecordLines(m_process.State() + "/requests")) {
        for (auto& l_str : l_fields) l_str = PercentDecode(l_str);
        Request l_request;
        // The byte files count from 1 in the order of the lines, so every line must add one entry
        // to l_requests, refused ones too, or the later numbers would slip.
        l_request.strRaw =
            ReadAll(m_process.State() + "/request-" + std::to_string(l_requests.size() + 1));
        l_request.bOk = !l_fields.empty() && l_fields[0] == "ok";
        if (l_request.bOk && l_fields.size() > 1) {
            l_request.strMethod = l_fields[1];
            // The line "ok", "GetPrgStatus", "7" gives the params {"7"}. With only two fields the
            // range is empty, and the size check above keeps begin() + 2 within the vector.
            l_request.params.assign(l_fields.begin() + 2, l_fields.end());
        } else if (l_fields.size() > 1) {
            l_request.strWhy = l_fields[1];
        }
        l_requests.push_back(l_request);
    }
    return l_requests;
}

// Gives 0 when the file is missing, because a failed read leaves l_n as it was set.
int CellControllerPeer::MostConcurrent() const {
    int l_n = 0;
    std::ifstream(m_process.State() + "/concurrent") >> l_n;
    return l_n;
}

} // namespace qvtest
