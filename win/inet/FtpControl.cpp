/*
 * Runs FTP operations one at a time over a single curl handle and turns the outcome into Win32
 * codes. An operation starts with Begin, which clears the previous results and sets the common
 * options; the caller then adds its own options, and Perform runs the transfer. While it runs,
 * curl calls back with reply lines, body bytes, upload reads and socket requests, which share
 * state through the Impl. LogOn has to succeed first: it sets the flag by which OpenSocket refuses
 * another control connection and Lost tells a failed connect from a drop.
 */
#include "win/inet/FtpControl.h"

#include "win/core/Errors.h"

#include <arpa/inet.h>
#include <cctype>
#include <curl/curl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>

namespace win::inet {

namespace {

// curl_global_init must have run before the handle is made; call_once lets sessions on several
// threads reach this together and still run it once.
void GlobalInit() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A listing has no end a server could not stretch; this one has.
constexpr size_t kMaxListing = 64u << 20;

// A multi-line reply marks its inner lines with a dash, so "250-Welcome" is rejected while "250
// Done" and a bare "250" are accepted.
bool IsFinalReply(const std::string& p_str) {
    return p_str.size() >= 3 && std::isdigit(static_cast<unsigned char>(p_str[0])) &&
           std::isdigit(static_cast<unsigned char>(p_str[1])) &&
           std::isdigit(static_cast<unsigned char>(p_str[2])) &&
           (p_str.size() == 3 || p_str[3] == ' ');
}

} // namespace

// Works on bytes, not characters: "é" is two UTF-8 bytes and becomes "%C3%A9", a blank becomes
// "%20", and a "%" already in a name becomes "%25", so curl's decoding gives back the same name.
std::string EncodeFtpPath(const std::string& p_strUtf8Path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string l_str;
    for (unsigned char l_ch : p_strUtf8Path) {
        if (std::isalnum(l_ch) || l_ch == '/' || l_ch == '-' || l_ch == '_' || l_ch == '.' ||
            l_ch == '~') {
            l_str += static_cast<char>(l_ch);
        } else {
            l_str += '%';
            // High four bits first, then the low four: 0x2F would give "2" and "F".
            l_str += kHex[l_ch >> 4];
            l_str += kHex[l_ch & 15];
        }
    }
    return l_str;
}

void SetFtpRequest(void* p_pCurl, const net::Endpoint& p_endpoint, const std::string& p_strUtf8Path,
                   bool p_bFolder, const std::string& p_strUser, const std::string& p_strPassword,
                   long p_nConnectSeconds, long p_nStallSeconds) {
    std::string l_strPath = EncodeFtpPath(p_strUtf8Path);
    // An empty path becomes "/", so back() and substr(1) below have a character to work on.
    if (l_strPath.empty() || l_strPath[0] != '/') l_strPath = "/" + l_strPath;
    if (p_bFolder && l_strPath.back() != '/') l_strPath += '/';
    // The slash after the port only ends the host part; the encoded one makes the path absolute.
    // "/pub/a b" ends the URL as "/%2Fpub/a%20b", and the root as "/%2F".
    const std::string l_strUrl = "ftp://" + p_endpoint.strAddress + ":" +
                                 std::to_string(p_endpoint.nPort) + "/%2F" + l_strPath.substr(1);
    CURL* l_pCurl = p_pCurl;
    // curl copies the string options, so the local URL may go out of scope before the transfer
    // runs.
    curl_easy_setopt(l_pCurl, CURLOPT_URL, l_strUrl.c_str());
    curl_easy_setopt(l_pCurl, CURLOPT_PROTOCOLS_STR, "ftp");
    // No proxy the host's environment names: it lies past the address map.
    curl_easy_setopt(l_pCurl, CURLOPT_PROXY, "");
    curl_easy_setopt(l_pCurl, CURLOPT_USERNAME, p_strUser.c_str());
    curl_easy_setopt(l_pCurl, CURLOPT_PASSWORD, p_strPassword.c_str());
    curl_easy_setopt(l_pCurl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // The address in a PASV answer is ignored and the control connection's is used, so a server
    // reporting an outside address still gets its data connection on the mapped one.
    curl_easy_setopt(l_pCurl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(l_pCurl, CURLOPT_FTP_USE_EPSV, 1L);
    // Without this curl may use signals for timeouts, which is unsuitable in a process with
    // several threads.
    curl_easy_setopt(l_pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(l_pCurl, CURLOPT_CONNECTTIMEOUT, p_nConnectSeconds);
    curl_easy_setopt(l_pCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, p_nStallSeconds);
    // Less than one byte a second for p_nStallSeconds ends the transfer as timed out, which
    // Perform reports as ERROR_INTERNET_TIMEOUT.
    curl_easy_setopt(l_pCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(l_pCurl, CURLOPT_LOW_SPEED_TIME, p_nStallSeconds);
}

class FtpControl::Impl {
public:
    Impl(const net::Endpoint& p_endpoint, const std::string& p_strUser,
         const std::string& p_strPassword, long p_nConnectSeconds, long p_nStallSeconds)
        : m_endpoint(p_endpoint), m_strUser(p_strUser), m_strPassword(p_strPassword),
          m_nConnectSeconds(p_nConnectSeconds), m_nStallSeconds(p_nStallSeconds) {
        GlobalInit();
        // May give null; Begin then returns false and the public calls answer
        // ERROR_NOT_ENOUGH_MEMORY.
        m_pCurl = curl_easy_init();
    }
    ~Impl() {
        // Ends the control connection with QUIT.
        if (m_pCurl) curl_easy_cleanup(m_pCurl);
    }

    // Options for one operation on the absolute server path; the connection stays with the
    // handle between operations.
    bool Begin(const std::string& p_strPath, bool p_bFolder) {
        // Results of the previous operation go first, so LastReply and LastCode cannot report an
        // old answer when this one fails before the server speaks.
        m_strReply.clear();
        m_strBody.clear();
        m_pSink = nullptr;
        m_pSource = nullptr;
        m_dwLocalError = ERROR_SUCCESS;
        m_szError[0] = 0;
        if (!m_pCurl) return false;
        // Drops options such as CURLOPT_UPLOAD, CURLOPT_NOBODY or a custom request left by the
        // previous operation, but keeps the handle's open connection. Everything needed must
        // therefore be set again after it.
        curl_easy_reset(m_pCurl);
        SetFtpRequest(m_pCurl, m_endpoint, p_strPath, p_bFolder, m_strUser, m_strPassword,
                      m_nConnectSeconds, m_nStallSeconds);
        curl_easy_setopt(m_pCurl, CURLOPT_OPENSOCKETFUNCTION, &Impl::OpenSocket);
        curl_easy_setopt(m_pCurl, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(m_pCurl, CURLOPT_ERRORBUFFER, m_szError);
        curl_easy_setopt(m_pCurl, CURLOPT_HEADERFUNCTION, &Impl::OnReply);
        curl_easy_setopt(m_pCurl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(m_pCurl, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(m_pCurl, CURLOPT_WRITEDATA, this);
        return true;
    }

    // Needs a Begin that returned true. A timeout or a partial file does not set m_bDropped; if
    // curl then has to reconnect for the next call, OpenSocket refuses the socket and that call
    // ends in Lost.
    DWORD Perform() {
        if (m_bDropped) return ERROR_FTP_DROPPED;
        const CURLcode l_rc = curl_easy_perform(m_pCurl);
        switch (l_rc) {
        case CURLE_OK:
            return ERROR_SUCCESS;
        case CURLE_LOGIN_DENIED:
            return ERROR_INTERNET_LOGIN_FAILURE;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_WRITE_ERROR:
        case CURLE_READ_ERROR:
            // The callbacks leave their own code in m_dwLocalError. It is still ERROR_SUCCESS when
            // OnBody stops an oversized listing, and ERROR_WRITE_FAULT then stands in so that the
            // failure is not reported as success.
            return m_dwLocalError != ERROR_SUCCESS ? m_dwLocalError : ERROR_WRITE_FAULT;
        case CURLE_PARTIAL_FILE:
            return ERROR_INTERNET_CONNECTION_RESET;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
            return Lost();
        default:
            // For the remaining curl errors the server's reply decides. 530 is tested before the
            // general range, which would otherwise report a refused logon as an ordinary refusal;
            // with no refusal code the connection counts as lost.
            if (LastCode() == 530) return ERROR_INTERNET_LOGIN_FAILURE;
            if (LastCode() >= 400) return ERROR_INTERNET_EXTENDED_ERROR;
            return Lost();
        }
    }

    // The connection is gone: before the logon it could not be made; after it, it dropped.
    DWORD Lost() {
        if (!m_bLoggedOn) return ERROR_INTERNET_CANNOT_CONNECT;
        m_bDropped = true;
        return ERROR_FTP_DROPPED;
    }

    int LastCode() const {
        // The check guarantees three digits, so stoi cannot throw; an empty reply gives 0.
        return IsFinalReply(m_strReply) ? std::stoi(m_strReply.substr(0, 3)) : 0;
    }

    // The password never stays in a text the caller may log.
    std::string Redacted(std::string p_str) const {
        // find matches an empty string at every position, so without this return the loop would
        // keep inserting stars.
        if (m_strPassword.empty()) return p_str;
        // The search resumes after the four stars just written. With the password "*", starting
        // again at l_at would find the replacement itself and never end.
        for (size_t l_at = p_str.find(m_strPassword); l_at != std::string::npos;
             l_at = p_str.find(m_strPassword, l_at + 4))
            p_str.replace(l_at, m_strPassword.size(), "****");
        return p_str;
    }

    // curl asks here for the control and the data sockets alike. CURL_SOCKET_BAD makes the connect
    // fail; for a control connection after the logon, that reaches Lost and becomes
    // ERROR_FTP_DROPPED.
    static curl_socket_t OpenSocket(void* p_pThis, curlsocktype, struct curl_sockaddr* p_pAddress) {
        auto* l_pThis = static_cast<Impl*>(p_pThis);
        if (p_pAddress->family != AF_INET) return CURL_SOCKET_BAD;
        const auto* l_pIn = reinterpret_cast<const sockaddr_in*>(&p_pAddress->addr);
        if ((ntohl(l_pIn->sin_addr.s_addr) >> 24) != 127) return CURL_SOCKET_BAD;
        // A second control connection would log on afresh in the login folder.
        if (l_pThis->m_bLoggedOn && ntohs(l_pIn->sin_port) == l_pThis->m_endpoint.nPort)
            return CURL_SOCKET_BAD;
        // SOCK_CLOEXEC keeps the socket from being inherited by a program the process starts.
        return ::socket(p_pAddress->family, p_pAddress->socktype | SOCK_CLOEXEC,
                        p_pAddress->protocol);
    }

    static size_t OnReply(char* p_pData, size_t p_nSize, size_t p_nCount, void* p_pThis) {
        auto* l_pThis = static_cast<Impl*>(p_pThis);
        std::string l_str(p_pData, p_nSize * p_nCount);
        while (!l_str.empty() && (l_str.back() == '\r' || l_str.back() == '\n')) l_str.pop_back();
        // Later final lines replace earlier ones: a download's "150" gives way to its "226", so
        // the kept reply is the one that closed the exchange.
        if (IsFinalReply(l_str)) l_pThis->m_strReply = l_pThis->Redacted(l_str);
        return p_nSize * p_nCount;
    }

    // Returning fewer bytes than were offered makes curl stop with CURLE_WRITE_ERROR. A download
    // goes to the sink piece by piece; without a sink the bytes are a listing and gather in
    // m_strBody.
    static size_t OnBody(char* p_pData, size_t p_nSize, size_t p_nCount, void* p_pThis) {
        auto* l_pThis = static_cast<Impl*>(p_pThis);
        const size_t l_n = p_nSize * p_nCount;
        if (l_pThis->m_pSink) {
            const DWORD l_dw = (*l_pThis->m_pSink)(p_pData, l_n);
            if (l_dw == ERROR_SUCCESS) return l_n;
            l_pThis->m_dwLocalError = l_dw;
            return 0;
        }
        // Checked before the append, so the body stays within 64 MiB however much the server
        // sends.
        if (l_pThis->m_strBody.size() + l_n > kMaxListing) return 0;
        l_pThis->m_strBody.append(p_pData, l_n);
        return l_n;
    }

    static size_t OnRead(char* p_pData, size_t p_nSize, size_t p_nCount, void* p_pThis) {
        auto* l_pThis = static_cast<Impl*>(p_pThis);
        size_t l_n = 0;
        const DWORD l_dw = (*l_pThis->m_pSource)(p_pData, p_nSize * p_nCount, l_n);
        // Success with l_n at 0 tells curl that the upload has ended; a local read error needs the
        // abort value below, or it would look like a normal end.
        if (l_dw == ERROR_SUCCESS) return l_n;
        l_pThis->m_dwLocalError = l_dw;
        return CURL_READFUNC_ABORT;
    }

    net::Endpoint m_endpoint;
    std::string m_strUser;
    std::string m_strPassword;
    long m_nConnectSeconds;
    long m_nStallSeconds;
    CURL* m_pCurl = nullptr;
    // curl keeps this address, so the buffer has to live as long as the handle uses it.
    char m_szError[CURL_ERROR_SIZE] = {};
    std::string m_strReply;
    std::string m_strBody;
    // Points at the caller's function object, which must stay alive until the operation returns.
    // Begin clears it and m_pSource before the next one.
    const Sink* m_pSink = nullptr;
    const Source* m_pSource = nullptr;
    DWORD m_dwLocalError = ERROR_SUCCESS;
    bool m_bLoggedOn = false;
    // Once set it stays set, and Perform answers without touching curl.
    bool m_bDropped = false;
    bool m_bNoMlsd = false;
};

FtpControl::FtpControl(const net::Endpoint& p_endpoint, const std::string& p_strUser,
                       const std::string& p_strPassword, long p_nConnectSeconds,
                       long p_nStallSeconds)
    : m_pImpl(std::make_unique<Impl>(p_endpoint, p_strUser, p_strPassword, p_nConnectSeconds,
                                     p_nStallSeconds)) {}

FtpControl::~FtpControl() = default;

// The reference is to text that the next operation clears; copy it to keep it.
const std::string& FtpControl::LastReply() const {
    return m_pImpl->m_strReply;
}

int FtpControl::LastCode() const {
    return m_pImpl->LastCode();
}

DWORD FtpControl::LogOn() {
    Impl& l_impl = *m_pImpl;
    if (!l_impl.Begin("/", true)) return ERROR_NOT_ENOUGH_MEMORY;
    // Connects and logs on without transferring a listing.
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_NOBODY, 1L);
    const DWORD l_dw = l_impl.Perform();
    if (l_dw == ERROR_SUCCESS) l_impl.m_bLoggedOn = true;
    return l_dw;
}

DWORD FtpControl::Command(const std::string& p_strCommand) {
    Impl& l_impl = *m_pImpl;
    if (!l_impl.Begin("/", true)) return ERROR_NOT_ENOUGH_MEMORY;
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_NOBODY, 1L);
    // "*": a refusal does not make curl end the connection; the reply tells.
    curl_slist* l_pQuote = curl_slist_append(nullptr, ("*" + p_strCommand).c_str());
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_QUOTE, l_pQuote);
    DWORD l_dw = l_impl.Perform();
    // curl does not copy the list, so it is freed only after Perform; Begin's reset removes the
    // stale pointer from the handle before its next use.
    curl_slist_free_all(l_pQuote);
    // Because of the "*", curl returns CURLE_OK even for a 550. Codes below 400 count as taken,
    // including the 350 that answers RNFR; no final reply at all counts as refused.
    if (l_dw == ERROR_SUCCESS && (l_impl.LastCode() >= 400 || l_impl.LastCode() == 0))
        l_dw = ERROR_INTERNET_EXTENDED_ERROR;
    return l_dw;
}

DWORD FtpControl::Retrieve(const std::string& p_strPath, const Sink& p_sink) {
    Impl& l_impl = *m_pImpl;
    if (!l_impl.Begin(p_strPath, false)) return ERROR_NOT_ENOUGH_MEMORY;
    // Has to follow Begin, which sets the sink to null; otherwise the file would gather in
    // m_strBody.
    l_impl.m_pSink = &p_sink;
    return l_impl.Perform();
}

DWORD FtpControl::Store(const std::string& p_strPath, const Source& p_source, long long p_nSize) {
    Impl& l_impl = *m_pImpl;
    if (!l_impl.Begin(p_strPath, false)) return ERROR_NOT_ENOUGH_MEMORY;
    l_impl.m_pSource = &p_source;
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_READFUNCTION, &Impl::OnRead);
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_READDATA, &l_impl);
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(p_nSize));
    return l_impl.Perform();
}

// Runs at most twice: the retry sets m_bNoMlsd, which makes p_bMlsd false and the retry condition
// with it. p_bMlsd tells the caller which format the body is in, and p_strBody stays empty on
// failure.
DWORD FtpControl::List(const std::string& p_strFolder, std::string& p_strBody, bool& p_bMlsd) {
    Impl& l_impl = *m_pImpl;
    p_strBody.clear();
    for (;;) {
        p_bMlsd = !l_impl.m_bNoMlsd;
        if (!l_impl.Begin(p_strFolder, true)) return ERROR_NOT_ENOUGH_MEMORY;
        if (p_bMlsd) curl_easy_setopt(l_impl.m_pCurl, CURLOPT_CUSTOMREQUEST, "MLSD");
        const DWORD l_dw = l_impl.Perform();
        // A server without MLSD: its LIST is read instead, from now on.
        if (l_dw == ERROR_INTERNET_EXTENDED_ERROR && p_bMlsd &&
            (l_impl.LastCode() == 500 || l_impl.LastCode() == 502)) {
            // Kept for the life of this object, so later listings skip the refused MLSD. Other
            // refusals, such as 550 for the folder, are returned without trying LIST.
            l_impl.m_bNoMlsd = true;
            continue;
        }
        if (l_dw == ERROR_SUCCESS) p_strBody.swap(l_impl.m_strBody);
        return l_dw;
    }
}

} // namespace win::inet
