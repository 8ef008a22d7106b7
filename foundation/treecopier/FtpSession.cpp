#include "foundation/treecopier/FtpSession.h"

#include "foundation/treecopier/Log.h"
#include "foundation/treecopier/TempNames.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/inet/FtpControl.h"
#include "win/inet/FtpListing.h"
#include "win/net/AddressMap.h"
#include "win/text/Encoding.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <curl/curl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvfile {

namespace {

constexpr unsigned short kFtpPort = 21;

void GlobalInit() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Every socket, the data connections of passive mode included, goes to loopback only.
curl_socket_t OpenLoopbackSocket(void*, curlsocktype, struct curl_sockaddr* p_pAddress) {
    if (p_pAddress->family != AF_INET) return CURL_SOCKET_BAD;
    const auto* l_pIn = reinterpret_cast<const sockaddr_in*>(&p_pAddress->addr);
    if ((ntohl(l_pIn->sin_addr.s_addr) >> 24) != 127) return CURL_SOCKET_BAD;
    return ::socket(p_pAddress->family, p_pAddress->socktype | SOCK_CLOEXEC, p_pAddress->protocol);
}

std::string Trimmed(std::string p_str) {
    while (!p_str.empty() && (p_str.back() == '\r' || p_str.back() == '\n')) p_str.pop_back();
    return p_str;
}

bool ReplyIs(const std::string& p_strReply, const char* p_pszCode) {
    return p_strReply.compare(0, 3, p_pszCode) == 0;
}

// The server does not know the command (rather than refusing it for the path).
bool NotUnderstood(const std::string& p_strReply) {
    return ReplyIs(p_strReply, "500") || ReplyIs(p_strReply, "502");
}

std::string Utf8(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

} // namespace

class FtpSession::Impl {
public:
    Impl() {
        GlobalInit();
        m_pCurl = curl_easy_init();
    }
    ~Impl() {
        if (m_pCurl) curl_easy_cleanup(m_pCurl);
    }

    // Starts an operation on the server of the address: options reset, logon and limits set.
    // The connection itself is kept by the handle between operations.
    unsigned long Begin(const FtpAddress& p_address, const std::wstring& p_strPath,
                        bool p_bFolder) {
        m_strReply.clear();
        m_strBody.clear();
        m_bRenameReady = false;
        m_szError[0] = 0;
        if (!m_pCurl) return win::ERROR_NOT_ENOUGH_MEMORY;
        win::net::Endpoint l_ep;
        unsigned long l_dw = win::net::ResolveEndpoint(p_address.strHost, kFtpPort, l_ep);
        if (l_dw != win::ERROR_SUCCESS) return l_dw;
        curl_easy_reset(m_pCurl);
        win::inet::SetFtpRequest(m_pCurl, l_ep, win::text::WideToUtf8(p_strPath), p_bFolder,
                                 win::text::WideToUtf8(p_address.strUser),
                                 win::text::WideToUtf8(p_address.strPassword), m_nConnectSeconds,
                                 m_nStallSeconds);
        curl_easy_setopt(m_pCurl, CURLOPT_OPENSOCKETFUNCTION, &OpenLoopbackSocket);
        curl_easy_setopt(m_pCurl, CURLOPT_ERRORBUFFER, m_szError);
        curl_easy_setopt(m_pCurl, CURLOPT_HEADERFUNCTION, &Impl::OnReply);
        curl_easy_setopt(m_pCurl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(m_pCurl, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(m_pCurl, CURLOPT_WRITEDATA, this);
        return win::ERROR_SUCCESS;
    }

    unsigned long Perform(curl_slist* p_pQuote = nullptr, bool p_bQuoteAfter = false) {
        if (p_pQuote)
            curl_easy_setopt(m_pCurl, p_bQuoteAfter ? CURLOPT_POSTQUOTE : CURLOPT_QUOTE, p_pQuote);
        CURLcode l_rc = curl_easy_perform(m_pCurl);
        if (p_pQuote) curl_slist_free_all(p_pQuote);
        long l_nCode = 0;
        curl_easy_getinfo(m_pCurl, CURLINFO_RESPONSE_CODE, &l_nCode);
        if (l_rc == CURLE_OK) return win::ERROR_SUCCESS;
        m_strError = m_szError[0] ? m_szError : curl_easy_strerror(l_rc);
        switch (l_rc) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
            return win::ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_LOGIN_DENIED:
            return win::ERROR_INTERNET_LOGIN_FAILURE;
        case CURLE_OPERATION_TIMEDOUT:
            return win::ERROR_INTERNET_TIMEOUT;
        case CURLE_ABORTED_BY_CALLBACK:
            return win::ERROR_OPERATION_ABORTED;
        case CURLE_WRITE_ERROR:
        case CURLE_READ_ERROR:
            return m_dwLocalError ? m_dwLocalError : win::ERROR_WRITE_FAULT;
        case CURLE_REMOTE_FILE_NOT_FOUND:
            return win::ERROR_FILE_NOT_FOUND;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
            return win::ERROR_INTERNET_CONNECTION_RESET;
        default:
            if (l_nCode == 530) return win::ERROR_INTERNET_LOGIN_FAILURE;
            if (l_nCode == 550) return win::ERROR_PATH_NOT_FOUND;
            return win::ERROR_INTERNET_EXTENDED_ERROR;
        }
    }

    static size_t OnReply(char* p_pData, size_t p_nSize, size_t p_nCount, void* p_pThis) {
        auto* l_pThis = static_cast<Impl*>(p_pThis);
        std::string l_str = Trimmed(std::string(p_pData, p_nSize * p_nCount));
        // The logon is never kept: neither the command nor its answer.
        if (!l_str.empty() && l_str.compare(0, 3, "331") != 0 && l_str.compare(0, 4, "PASS") != 0)
            l_pThis->m_strReply = l_str;
        if (l_str.compare(0, 3, "230") == 0) ++l_pThis->m_nLogons;
        if (l_str.compare(0, 3, "350") == 0) l_pThis->m_bRenameReady = true;
        return p_nSize * p_nCount;
    }

    static size_t OnBody(char* p_pData, size_t p_nSize, size_t p_nCount, void* p_pThis) {
        auto* l_pThis = static_cast<Impl*>(p_pThis);
        size_t l_n = p_nSize * p_nCount;
        if (l_pThis->m_pSink) {
            unsigned long l_dw = (*l_pThis->m_pSink)(p_pData, l_n);
            if (l_dw != win::ERROR_SUCCESS) {
                l_pThis->m_dwLocalError = l_dw;
                return 0;
            }
            return l_n;
        }
        if (l_pThis->m_strBody.size() + l_n > (64u << 20)) return 0; // a listing has no end
        l_pThis->m_strBody.append(p_pData, l_n);
        return l_n;
    }

    static size_t OnRead(char* p_pData, size_t p_nSize, size_t p_nCount, void* p_pThis) {
        auto* l_pThis = static_cast<Impl*>(p_pThis);
        for (;;) {
            ssize_t l_n = ::read(l_pThis->m_fdIn, p_pData, p_nSize * p_nCount);
            if (l_n < 0 && errno == EINTR) continue;
            if (l_n < 0) {
                l_pThis->m_dwLocalError = win::Win32FromErrno(errno);
                return CURL_READFUNC_ABORT;
            }
            return static_cast<size_t>(l_n);
        }
    }

    static int OnProgress(void* p_pThis, curl_off_t p_nDownTotal, curl_off_t p_nDown,
                          curl_off_t p_nUpTotal, curl_off_t p_nUp) {
        auto* l_pThis = static_cast<Impl*>(p_pThis);
        if (!l_pThis->m_pProgress || !*l_pThis->m_pProgress) return 0;
        curl_off_t l_n = p_nDown > p_nUp ? p_nDown : p_nUp;
        return (*l_pThis->m_pProgress)(static_cast<unsigned long long>(l_n)) ? 0 : 1;
    }

    void WatchProgress(const Progress* p_pProgress) {
        m_pProgress = p_pProgress;
        curl_easy_setopt(m_pCurl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_pCurl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        curl_easy_setopt(m_pCurl, CURLOPT_XFERINFODATA, this);
    }

    CURL* m_pCurl = nullptr;
    long m_nConnectSeconds = 30;
    long m_nStallSeconds = 60;
    char m_szError[CURL_ERROR_SIZE] = {};
    std::string m_strReply; // the server's last answer
    std::string m_strError;
    std::string m_strBody;
    const Sink* m_pSink = nullptr;
    int m_fdIn = -1;
    unsigned long m_dwLocalError = 0;
    const Progress* m_pProgress = nullptr;
    bool m_bNoMlsd = false;
    bool m_bNoListA = false; // "LIST -a" is not understood: a plain LIST is all there is
    bool m_bNoMfmt = false;
    bool m_bRenameReady = false; // RNFR was taken in the operation running
    unsigned m_nLogons = 0;
};

FtpSession::FtpSession() = default;
FtpSession::~FtpSession() = default;

FtpSession::Impl& FtpSession::Get() {
    if (!m_pImpl) m_pImpl = std::make_unique<Impl>();
    return *m_pImpl;
}

void FtpSession::SetTimeouts(long p_nConnectSeconds, long p_nStallSeconds) {
    Get().m_nConnectSeconds = p_nConnectSeconds;
    Get().m_nStallSeconds = p_nStallSeconds;
}

unsigned FtpSession::Logons() const {
    return m_pImpl ? m_pImpl->m_nLogons : 0;
}

unsigned long FtpSession::Finish(unsigned long p_dwError, const FtpAddress& p_address) {
    Impl& l_impl = Get();
    l_impl.m_fdIn = -1;
    l_impl.m_pSink = nullptr;
    l_impl.m_pProgress = nullptr;
    m_strMessage.clear();
    if (p_dwError != win::ERROR_SUCCESS) {
        // The server's own words when it refused; else what went wrong on the connection.
        const bool l_bRefused = !l_impl.m_strReply.empty() &&
                                (l_impl.m_strReply[0] == '4' || l_impl.m_strReply[0] == '5');
        std::string l_str =
            l_bRefused ? "The server answered: " + l_impl.m_strReply : l_impl.m_strError;
        if (IsUnreachable(p_dwError))
            l_str =
                "The address " + win::text::WideToUtf8(p_address.strHost) + " cannot be reached.";
        m_strMessage = win::text::Utf8ToWide(l_str) + L" (" + std::to_wstring(p_dwError) + L")";
        QVFILE_LOG(5, p_address.Display() + L": " + m_strMessage);
    }
    return p_dwError;
}

unsigned long FtpSession::List(const FtpAddress& p_folder, std::vector<Item>& p_out) {
    p_out.clear();
    Impl& l_impl = Get();
    unsigned long l_dw = win::ERROR_SUCCESS;
    bool l_bMlsd = false;
    for (int l_nTry = 0; l_nTry < 2; ++l_nTry) {
        l_bMlsd = !l_impl.m_bNoMlsd;
        const bool l_bListA = !l_bMlsd && !l_impl.m_bNoListA;
        l_dw = l_impl.Begin(p_folder, p_folder.strPath, true);
        if (l_dw != win::ERROR_SUCCESS) return Finish(l_dw, p_folder);
        if (l_bMlsd || l_bListA)
            curl_easy_setopt(l_impl.m_pCurl, CURLOPT_CUSTOMREQUEST, l_bMlsd ? "MLSD" : "LIST -a");
        l_dw = l_impl.Perform();
        if (l_dw == win::ERROR_SUCCESS) break;
        const std::string l_strReply = l_impl.m_strReply;
        // A server without MLSD: its LIST is read instead.
        if (l_bMlsd && NotUnderstood(l_strReply)) {
            l_impl.m_bNoMlsd = true;
            continue;
        }
        // A server that takes "-a" for a name: once a plain LIST works, that is its form.
        if (l_bListA && (NotUnderstood(l_strReply) || ReplyIs(l_strReply, "501") ||
                         ReplyIs(l_strReply, "550"))) {
            l_dw = l_impl.Begin(p_folder, p_folder.strPath, true);
            if (l_dw != win::ERROR_SUCCESS) return Finish(l_dw, p_folder);
            l_dw = l_impl.Perform();
            if (l_dw == win::ERROR_SUCCESS) l_impl.m_bNoListA = true;
        }
        break;
    }
    // A folder the server does not have: 550, or 501 from servers that check the argument.
    if (l_dw == win::ERROR_INTERNET_EXTENDED_ERROR &&
        (ReplyIs(l_impl.m_strReply, "550") || ReplyIs(l_impl.m_strReply, "501")))
        l_dw = win::ERROR_PATH_NOT_FOUND;
    if (l_dw != win::ERROR_SUCCESS) return Finish(l_dw, p_folder);
    time_t l_now = ::time(nullptr);
    struct tm l_tm;
    ::gmtime_r(&l_now, &l_tm);
    p_out = win::inet::FtpListing::ParseBody(l_impl.m_strBody, l_bMlsd, l_tm.tm_year + 1900);
    return Finish(l_dw, p_folder);
}

unsigned long FtpSession::Stat(const FtpAddress& p_address, Item& p_out) {
    p_out = Item();
    std::vector<Item> l_items;
    if (p_address.IsRoot()) {
        unsigned long l_dw = List(p_address, l_items);
        p_out.bDirectory = true;
        return l_dw;
    }
    const std::wstring l_strName = p_address.LastElement();
    unsigned long l_dw = List(p_address.Parent(), l_items);
    if (l_dw != win::ERROR_SUCCESS) return l_dw;
    const Item* l_pFound = nullptr;
    for (const auto& l_item : l_items) {
        if (l_item.strName == l_strName) {
            l_pFound = &l_item;
            break;
        }
        if (!l_pFound && win::text::EqualNoCase(l_item.strName, l_strName)) l_pFound = &l_item;
    }
    if (!l_pFound) {
        m_strMessage = L"The server lists no " + l_strName + L".";
        return win::ERROR_FILE_NOT_FOUND;
    }
    p_out = *l_pFound;
    return win::ERROR_SUCCESS;
}

unsigned long FtpSession::Download(const FtpAddress& p_file, const Sink& p_sink,
                                   const Progress& p_progress, struct timespec* p_pTime) {
    Impl& l_impl = Get();
    unsigned long l_dw = l_impl.Begin(p_file, p_file.strPath, false);
    if (l_dw != win::ERROR_SUCCESS) return Finish(l_dw, p_file);
    l_impl.m_pSink = &p_sink;
    l_impl.m_dwLocalError = 0;
    l_impl.WatchProgress(&p_progress);
    // A LIST gives the minute or only the day; MDTM, which goes before the transfer, the second.
    const bool l_bAskTime = p_pTime && l_impl.m_bNoMlsd;
    if (l_bAskTime) curl_easy_setopt(l_impl.m_pCurl, CURLOPT_FILETIME, 1L);
    l_dw = l_impl.Perform();
    if (l_dw == win::ERROR_SUCCESS && l_bAskTime) {
        curl_off_t l_t = -1;
        if (curl_easy_getinfo(l_impl.m_pCurl, CURLINFO_FILETIME_T, &l_t) == CURLE_OK && l_t > 0) {
            p_pTime->tv_sec = static_cast<time_t>(l_t);
            p_pTime->tv_nsec = 0;
        }
    }
    return Finish(l_dw, p_file);
}

unsigned long FtpSession::Upload(int p_fd, const FtpAddress& p_file, const struct timespec& p_mtime,
                                 const Progress& p_progress) {
    const FtpAddress l_temp = p_file.Parent().Child(TemporaryFileName());
    const std::string l_strLive = Utf8(l_temp.Display());
    SetLiveTemporary(l_strLive, true);
    Impl& l_impl = Get();
    unsigned long l_dw = l_impl.Begin(l_temp, l_temp.strPath, false);
    if (l_dw == win::ERROR_SUCCESS) {
        l_impl.m_fdIn = p_fd;
        l_impl.m_dwLocalError = 0;
        curl_easy_setopt(l_impl.m_pCurl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(l_impl.m_pCurl, CURLOPT_READFUNCTION, &Impl::OnRead);
        curl_easy_setopt(l_impl.m_pCurl, CURLOPT_READDATA, &l_impl);
        l_impl.WatchProgress(&p_progress);
        l_dw = l_impl.Perform();
    }
    l_dw = Finish(l_dw, p_file);
    if (l_dw == win::ERROR_SUCCESS) l_dw = Rename(l_temp, p_file);
    if (l_dw != win::ERROR_SUCCESS) {
        // The part sent goes again where the server still takes commands; a server that is
        // gone leaves it to the next copy into the folder.
        const std::wstring l_strMessage = m_strMessage;
        if (!IsServerLost(l_dw)) Command(l_temp, "DELE");
        m_strMessage = l_strMessage;
    }
    SetLiveTemporary(l_strLive, false);
    if (l_dw == win::ERROR_SUCCESS && p_mtime.tv_sec > 0) SetTime(p_file, p_mtime);
    return l_dw;
}

unsigned long FtpSession::Rename(const FtpAddress& p_from, const FtpAddress& p_to) {
    const std::vector<std::string> l_rename = {"RNFR " + Utf8(p_from.strPath),
                                               "RNTO " + Utf8(p_to.strPath)};
    unsigned long l_dw = Quote(p_from, l_rename, true);
    const std::string l_strReply = Get().m_strReply;
    if (l_dw == win::ERROR_SUCCESS || !Get().m_bRenameReady || l_strReply.empty() ||
        l_strReply[0] != '5')
        return l_dw;
    // Some servers rename only onto a free name: then, and only then, the old file goes first.
    const std::wstring l_strMessage = m_strMessage;
    Item l_item;
    if (Stat(p_to, l_item) != win::ERROR_SUCCESS || l_item.bDirectory) {
        m_strMessage = l_strMessage;
        return l_dw;
    }
    l_dw = Command(p_to, "DELE");
    if (l_dw == win::ERROR_SUCCESS) l_dw = Quote(p_from, l_rename, true);
    return l_dw;
}

void FtpSession::SetTime(const FtpAddress& p_file, const struct timespec& p_mtime) {
    struct tm l_tm;
    time_t l_t = p_mtime.tv_sec;
    ::gmtime_r(&l_t, &l_tm);
    char l_sz[32];
    std::strftime(l_sz, sizeof(l_sz), "%Y%m%d%H%M%S", &l_tm);
    const std::string l_strArgs = std::string(l_sz) + " " + Utf8(p_file.strPath);
    // A server that cannot keep the time is no error.
    Impl& l_impl = Get();
    if (!l_impl.m_bNoMfmt) {
        if (Quote(p_file, {"MFMT " + l_strArgs}, true) == win::ERROR_SUCCESS ||
            !NotUnderstood(l_impl.m_strReply)) {
            m_strMessage.clear();
            return;
        }
        l_impl.m_bNoMfmt = true;
    }
    Quote(p_file, {"MDTM " + l_strArgs}, true);
    m_strMessage.clear();
}

unsigned long FtpSession::Quote(const FtpAddress& p_server,
                                const std::vector<std::string>& p_commands, bool p_bLastMayFail) {
    Impl& l_impl = Get();
    unsigned long l_dw = l_impl.Begin(p_server, L"/", true);
    if (l_dw != win::ERROR_SUCCESS) return Finish(l_dw, p_server);
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_NOBODY, 1L);
    curl_slist* l_pList = nullptr;
    for (size_t l_i = 0; l_i < p_commands.size(); ++l_i) {
        // curl ends a connection after a refused command unless told it may be refused.
        const bool l_bMayFail = p_bLastMayFail && l_i + 1 == p_commands.size();
        l_pList = curl_slist_append(l_pList, ((l_bMayFail ? "*" : "") + p_commands[l_i]).c_str());
    }
    l_dw = l_impl.Perform(l_pList);
    if (l_dw == win::ERROR_SUCCESS && p_bLastMayFail && !l_impl.m_strReply.empty() &&
        (l_impl.m_strReply[0] == '4' || l_impl.m_strReply[0] == '5'))
        l_dw = ReplyIs(l_impl.m_strReply, "550") ? win::ERROR_PATH_NOT_FOUND
                                                 : win::ERROR_INTERNET_EXTENDED_ERROR;
    return Finish(l_dw, p_server);
}

unsigned long FtpSession::Command(const FtpAddress& p_address, const std::string& p_strCommand) {
    return Quote(p_address, {p_strCommand + " " + Utf8(p_address.strPath)}, true);
}

unsigned long FtpSession::FileTime(const FtpAddress& p_file, struct timespec& p_time) {
    Impl& l_impl = Get();
    unsigned long l_dw = l_impl.Begin(p_file, p_file.strPath, false);
    if (l_dw != win::ERROR_SUCCESS) return Finish(l_dw, p_file);
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(l_impl.m_pCurl, CURLOPT_FILETIME, 1L);
    l_dw = l_impl.Perform();
    curl_off_t l_t = -1;
    if (l_dw == win::ERROR_SUCCESS &&
        curl_easy_getinfo(l_impl.m_pCurl, CURLINFO_FILETIME_T, &l_t) == CURLE_OK && l_t > 0) {
        p_time.tv_sec = static_cast<time_t>(l_t);
        p_time.tv_nsec = 0;
    }
    return Finish(l_dw, p_file);
}

bool FtpSession::ExactTimes() const {
    return !m_pImpl || !m_pImpl->m_bNoMlsd;
}

unsigned long FtpSession::MakeFolder(const FtpAddress& p_folder) {
    unsigned long l_dw = Command(p_folder, "MKD");
    if (l_dw == win::ERROR_SUCCESS) return l_dw;
    // It may be there already.
    std::wstring l_strMessage = m_strMessage;
    Item l_item;
    if (Stat(p_folder, l_item) == win::ERROR_SUCCESS && l_item.bDirectory) {
        m_strMessage.clear();
        return win::ERROR_SUCCESS;
    }
    m_strMessage = l_strMessage;
    return l_dw;
}

unsigned long FtpSession::DeleteFile(const FtpAddress& p_file) {
    return Command(p_file, "DELE");
}

unsigned long FtpSession::RemoveFolder(const FtpAddress& p_folder) {
    return Command(p_folder, "RMD");
}

bool IsUnreachable(unsigned long p_dwError) {
    return p_dwError == win::WSAEHOSTUNREACH || p_dwError == win::WSAECONNREFUSED ||
           p_dwError == win::WSAETIMEDOUT;
}

bool IsServerLost(unsigned long p_dwError) {
    switch (p_dwError) {
    case win::ERROR_INTERNET_CANNOT_CONNECT:
    case win::ERROR_INTERNET_CONNECTION_RESET:
    case win::ERROR_INTERNET_CONNECTION_ABORTED:
    case win::ERROR_INTERNET_TIMEOUT:
    case win::ERROR_INTERNET_LOGIN_FAILURE:
        return true;
    default:
        return IsUnreachable(p_dwError);
    }
}

} // namespace qvfile
