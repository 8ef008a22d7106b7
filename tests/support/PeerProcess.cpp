/*
 * Runs a helper program as a child process and exchanges files with it through a temporary folder
 * of its own. The constructor makes the folder, Start spawns the child and polls for its port
 * file, and the destructor kills the child before it removes the folder. m_pid is positive only
 * while a child is left to reap, which is why Kill can be called again. The free functions write
 * the JSON that goes in and split the records that come out.
 */
#include "tests/support/PeerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace qvtest {

std::string PeerScript(const std::string& p_strName) {
    const char* l_psz = std::getenv("QUOVANE_SOURCE_DIR");
    std::string l_strBase = l_psz && *l_psz ? l_psz : QUOVANE_SOURCE_DIR_FALLBACK;
    return l_strBase + "/tests/peers/" + p_strName;
}

std::string JsonString(const std::string& p_str, bool p_bBytes) {
    std::string l_str = "\"";
    // Unsigned matters: where char is signed, bytes from 0x80 up would be negative and pass the
    // test for control characters.
    for (unsigned char l_c : p_str) {
        if (l_c == '"' || l_c == '\\') {
            l_str += '\\';
            l_str += static_cast<char>(l_c);
        } else if (l_c < 0x20 || (p_bBytes && l_c >= 0x7F)) {
            char l_sz[8];
            std::snprintf(l_sz, sizeof l_sz, "\\u%04x", l_c);
            l_str += l_sz;
        } else {
            l_str += static_cast<char>(l_c);
        }
    }
    return l_str + "\"";
}

std::vector<std::string> ReadLines(const std::string& p_strPath) {
    std::ifstream l_in(p_strPath);
    std::vector<std::string> l_lines;
    for (std::string l_strLine; std::getline(l_in, l_strLine);) l_lines.push_back(l_strLine);
    return l_lines;
}

std::vector<std::vector<std::string>> ReadRecordLines(const std::string& p_strPath) {
    std::vector<std::vector<std::string>> l_lines;
    for (const std::string& l_strLine : ReadLines(p_strPath)) {
        std::vector<std::string> l_fields;
        std::istringstream l_line(l_strLine);
        // Empty fields between tabs are kept, but a tab at the end adds none, and an empty line
        // gives no fields at all, so callers check the count before they index.
        for (std::string l_str; std::getline(l_line, l_str, '\t');) l_fields.push_back(l_str);
        l_lines.push_back(l_fields);
    }
    return l_lines;
}

PeerProcess::PeerProcess(const std::string& p_strPrefix) {
    const char* l_pszTmp = std::getenv("TMPDIR");
    std::string l_strTemplate =
        std::string(l_pszTmp && *l_pszTmp ? l_pszTmp : "/tmp") + "/" + p_strPrefix + ".XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
    if (!::mkdtemp(&l_strTemplate[0])) throw std::runtime_error("cannot make the peer's folder");
    m_strState = l_strTemplate;
}

PeerProcess::~PeerProcess() {
    Kill();
    std::error_code l_ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_strState, l_ec);
}

void PeerProcess::Start(std::vector<std::string> p_args, const std::string& p_strWhat) {
    std::vector<char*> l_argv;
    // The pointers lead into p_args, the function's own copy, which outlives the spawn.
    for (auto& l_str : p_args) l_argv.push_back(&l_str[0]);
    l_argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, l_argv[0], nullptr, nullptr, l_argv.data(), environ) != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + p_strWhat);
    }

    // Up to ten seconds for the program to start and listen.
    const std::string l_strPortFile = m_strState + "/port";
    for (int l_i = 0; l_i < 1000 && !std::filesystem::exists(l_strPortFile); ++l_i) {
        int l_nStatus = 0;
        // This reaps a child that ended early. Clearing m_pid then keeps Kill from signalling a
        // number the system may have given to another process.
        if (::waitpid(m_pid, &l_nStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Stays 0 when there is no port file, and the range check turns that into the exception.
    int l_nPort = 0;
    std::ifstream(l_strPortFile) >> l_nPort;
    if (l_nPort <= 0 || l_nPort > 65535) {
        Kill();
        throw std::runtime_error(p_strWhat + " did not come up");
    }
    m_nPort = static_cast<unsigned short>(l_nPort);
}

void PeerProcess::StartPython(const std::string& p_strScript, const std::string& p_strJsonName,
                              const std::string& p_strJson, const std::string& p_strWhat) {
    const std::string l_strJsonPath = m_strState + "/" + p_strJsonName;
    // The temporary stream closes at the end of this statement, so the JSON is written out before
    // the child starts.
    std::ofstream(l_strJsonPath, std::ios::binary) << p_strJson;
    Start({"/usr/bin/python3", PeerScript(p_strScript), m_strState, l_strJsonPath}, p_strWhat);
}

void PeerProcess::Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int l_nStatus = 0;
    // Tries again when a signal interrupts the wait, so the child does not stay a zombie. SIGKILL
    // ends a stopped process too, so this works after Freeze.
    while (::waitpid(m_pid, &l_nStatus, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

void PeerProcess::Freeze() {
    // The check matters because kill with -1 would address every process the caller may signal.
    if (m_pid > 0) ::kill(m_pid, SIGSTOP);
}

} // namespace qvtest
