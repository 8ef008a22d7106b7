#pragma once
// A test peer that runs as a program of its own: started with a fresh state folder, which it
// writes its port into ("port") once it listens on 127.0.0.1, and killed when the object goes.
// FtpPeer and TypePlatePeer start theirs through it.

#include <string>
#include <sys/types.h>
#include <vector>

namespace qvtest {

// tests/peers/<name> in the source tree ($QUOVANE_SOURCE_DIR, else the one the build came from).
std::string PeerScript(const std::string& p_strName);
// A JSON string of UTF-8 text; with p_bBytes each byte stands for the character of its value.
std::string JsonString(const std::string& p_str, bool p_bBytes = false);
// The lines of a peer's record file (none when it is missing).
std::vector<std::string> ReadLines(const std::string& p_strPath);
// The tab-separated fields of every line of a peer's record file.
std::vector<std::vector<std::string>> ReadRecordLines(const std::string& p_strPath);

// {KEY: [REPLY, ...], ...}: a peer's replies by key, p_keyJson and p_replyJson giving each
// one's JSON text.
template <class Map, class KeyJson, class ReplyJson>
std::string JsonReplyTable(const Map& p_map, KeyJson p_keyJson, ReplyJson p_replyJson) {
    std::string l_str = "{";
    for (const auto& [l_key, l_replies] : p_map) {
        if (l_str.size() > 1) l_str += ",\n";
        l_str += p_keyJson(l_key) + ": [";
        for (size_t l_i = 0; l_i < l_replies.size(); ++l_i)
            l_str += (l_i ? ", " : "") + p_replyJson(l_replies[l_i]);
        l_str += "]";
    }
    return l_str + "}\n";
}

class PeerProcess {
public:
    // Makes the state folder, $TMPDIR/<p_strPrefix>.XXXXXX.
    explicit PeerProcess(const std::string& p_strPrefix);
    // Kills the peer and removes the state folder.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    const std::string& State() const { return m_strState; }
    // Starts the program (p_args[0], a full path) and waits up to ten seconds for its port;
    // throws naming p_strWhat when it does not come up.
    void Start(std::vector<std::string> p_args, const std::string& p_strWhat);
    // Starts tests/peers/<p_strScript> with Debian's interpreter, which has the peers' modules
    // whatever python3 the PATH names first, given the state folder and p_strJson, written to
    // <state>/<p_strJsonName>.
    void StartPython(const std::string& p_strScript, const std::string& p_strJsonName,
                     const std::string& p_strJson, const std::string& p_strWhat);
    unsigned short Port() const { return m_nPort; }

    // The peer goes away at once, its connections with it.
    void Kill();
    // The peer stops answering and keeps its connections open; Kill still ends it.
    void Freeze();

private:
    std::string m_strState;
    pid_t m_pid = -1;
    unsigned short m_nPort = 0;
};

} // namespace qvtest
