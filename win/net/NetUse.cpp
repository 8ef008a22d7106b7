/*
 * Keeps the logon session's share connections as rows of the store's connections table and tracks
 * the file handles open on them. A remote name is parsed into a canonical form, and its
 * upper-cased text is the key by which adding and deleting find the same row. Rows of one share
 * carry one tree number: ConnectedTree hands it out, TreeOpen counts handles under it, and
 * NetUseDel reads that count before it removes the tree's last row. The rows are shared through
 * the store, but the handle counts live in this process's memory behind a mutex.
 */
#include "win/net/NetUse.h"

#include "win/core/Errors.h"
#include "win/machine/Machine.h"
#include "win/machine/PathMap.h"
#include "win/machine/System.h"
#include "win/net/NetworkStore.h"
#include "win/text/Encoding.h"

#include <map>
#include <mutex>

namespace win {

namespace {

// The remote name in its parts: "\\server\share" and the folders below, none empty.
struct RemoteName {
    path::FullPath full;
    std::wstring strCanonical; // "\\server\share\folder", no trailing "\"
};

// Fills p_out only for a name with a server, a share and no odd elements; "//srv/share/a/" becomes
// "\\srv\share\a". The size test comes first because the third character is read right after it.
DWORD ParseRemoteName(const std::wstring& p_strRemote, RemoteName& p_out) {
    auto l_isSep = [](wchar_t p_ch) { return p_ch == L'\\' || p_ch == L'/'; };
    if (p_strRemote.size() < 3 || !l_isSep(p_strRemote[0]) || !l_isSep(p_strRemote[1]) ||
        l_isSep(p_strRemote[2]))
        return ERROR_BAD_NET_NAME;
    // Windows takes no empty element in a remote name: "\\srv\\backup" names no share.
    std::wstring l_strRest = p_strRemote.substr(2);
    while (!l_strRest.empty() && l_isSep(l_strRest.back())) l_strRest.pop_back();
    // Starts at 1 since the first character is known to be no separator. Trailing ones are already
    // gone, so "\\srv\share\\" passes while a doubled separator in the middle fails.
    for (size_t l_i = 1; l_i < l_strRest.size(); ++l_i)
        if (l_isSep(l_strRest[l_i]) && l_isSep(l_strRest[l_i - 1])) return ERROR_BAD_NET_NAME;
    auto l_pieces = path::SplitElements(l_strRest);
    if (l_pieces.size() < 2) return ERROR_BAD_NET_NAME;
    for (const auto& l_piece : l_pieces)
        if (l_piece == L"." || l_piece == L"..") return ERROR_BAD_NET_NAME;
    // Server and share are two of the pieces and the rest are folders: "\\srv\share\a\b" has four
    // pieces and must give two elements. Any other count means normalizing changed the name, which
    // is then refused.
    if (path::Normalize(L"\\\\" + l_strRest, p_out.full) != ERROR_SUCCESS || !p_out.full.bUnc ||
        p_out.full.elements.size() + 2 != l_pieces.size())
        return ERROR_BAD_NET_NAME;
    p_out.strCanonical = L"\\\\" + p_out.full.strServer + L"\\" + p_out.full.strShare;
    for (const auto& l_e : p_out.full.elements) p_out.strCanonical += L"\\" + l_e;
    return ERROR_SUCCESS;
}

// "DOM\bob" and "bob" both give "bob", so the domain plays no part in the user comparisons.
std::wstring BareUser(const std::wstring& p_strUser) {
    size_t l_nSlash = p_strUser.find_last_of(L'\\');
    return l_nSlash == std::wstring::npos ? p_strUser : p_strUser.substr(l_nSlash + 1);
}

// Handles open on each tree in this process.
struct OpenCounts {
    std::mutex m_mutex;
    // Tree number to open handles; a tree without an entry has none.
    std::map<std::int64_t, int> m_counts;
};

OpenCounts& TheOpenCounts() {
    static OpenCounts* s_p = new OpenCounts; // handles may close in static destructors
    return *s_p;
}

// Uses find, not the index operator, so that asking about a tree leaves no empty entry behind.
int OpenOnTree(std::int64_t p_nTree) {
    OpenCounts& l_counts = TheOpenCounts();
    std::lock_guard<std::mutex> l_lock(l_counts.m_mutex);
    auto l_it = l_counts.m_counts.find(p_nTree);
    return l_it == l_counts.m_counts.end() ? 0 : l_it->second;
}

bool IsLocalServerName(const wchar_t* p_pszServerName) {
    return !p_pszServerName || !*p_pszServerName;
}

} // namespace

// The order of the checks decides which error a caller sees: arguments first, then the share's
// existence, the session's user for that server, the logon, and last the folder.
NET_API_STATUS NetUseAdd(const wchar_t* p_pszServerName, DWORD p_nLevel, BYTE* p_pBuffer,
                         DWORD* p_pParmErr) {
    // The field index is written only for a bad field; on other results *p_pParmErr keeps the
    // caller's value.
    auto l_badField = [&](DWORD p_nField) {
        if (p_pParmErr) *p_pParmErr = p_nField;
        return ERROR_INVALID_PARAMETER;
    };
    if (p_nLevel != 2) return ERROR_INVALID_LEVEL;
    if (!p_pBuffer) return ERROR_INVALID_PARAMETER;
    if (!IsLocalServerName(p_pszServerName)) return ERROR_NOT_SUPPORTED;
    // The caller must pass a whole USE_INFO_2; the level checked above is what says so.
    const auto& l_info = *reinterpret_cast<const USE_INFO_2*>(p_pBuffer);
    if (l_info.ui2_local && *l_info.ui2_local) return l_badField(USE_LOCAL_PARMNUM);
    if (l_info.ui2_asg_type != USE_DISKDEV && l_info.ui2_asg_type != USE_WILDCARD)
        return l_badField(USE_ASGTYPE_PARMNUM);
    if (!l_info.ui2_remote || !*l_info.ui2_remote) return l_badField(USE_REMOTE_PARMNUM);
    const std::wstring l_strRemote = l_info.ui2_remote;
    if (l_strRemote.size() >= MAX_PATH) return l_badField(USE_REMOTE_PARMNUM);

    RemoteName l_remote;
    if (DWORD l_dw = ParseRemoteName(l_strRemote, l_remote)) return l_dw;
    if (!machine::IsAttached()) return ERROR_NOT_READY;
    // The server and the share must be there, whatever the connection.
    path::FullPath l_shareRoot = l_remote.full;
    // Only server and share are looked up here. The folder waits until the logon has passed, so a
    // wrong password gives ERROR_LOGON_FAILURE whether or not the folder exists.
    l_shareRoot.elements.clear();
    path::Mapped l_mapped;
    if (DWORD l_dw = path::MapShareFolder(l_shareRoot, l_mapped)) return l_dw;

    // Only a null user means the logged-on one; an empty text stays an empty user name.
    const std::wstring l_strUser =
        BareUser(l_info.ui2_username ? std::wstring(l_info.ui2_username) : sys::UserName());
    const std::wstring l_strPassword = l_info.ui2_password ? l_info.ui2_password : L"";
    // The rows hold these upper-case forms, which lets a plain "=" in SQL match names without
    // regard to case.
    const std::wstring l_strServerFold = text::ToUpper(l_remote.full.strServer);
    const std::wstring l_strShareFold = text::ToUpper(l_remote.full.strShare);
    const std::wstring l_strFold = text::ToUpper(l_remote.strCanonical);

    return net::NetworkStore::Write([&](net::NetworkStore& p_store) -> DWORD {
        // 0 means "none found" for both.
        std::int64_t l_nExisting = 0, l_nTree = 0;
        {
            // The inner block ends this statement before the rows are changed below.
            auto l_stmt = p_store.Prepare(
                "SELECT id, fold, share, user, tree FROM connections WHERE server = ? ORDER BY id");
            l_stmt.Bind(1, l_strServerFold);
            while (l_stmt.Step()) {
                // One session per server: its user holds every connection to it.
                if (!text::EqualNoCase(l_stmt.Text(3), l_strUser))
                    return ERROR_SESSION_CREDENTIAL_CONFLICT;
                // The same full name only gains a use, whereas a different folder of the same
                // share gets its own row but joins the share's tree.
                if (l_stmt.Text(1) == l_strFold) l_nExisting = l_stmt.Int(0);
                if (!l_nTree && l_stmt.Text(2) == l_strShareFold) l_nTree = l_stmt.Int(4);
            }
            // Step returns false at the end of the rows and on failure alike. Without this test a
            // failed read would pass for "no connection yet".
            if (l_stmt.Error()) return l_stmt.Error();
        }
        // Runs for a repeated name too, so an existing connection does not spare the password. A
        // share without a logon skips it, yet its user is still stored and binds later connections
        // to that server.
        if (auto l_logon = machine::ShareLogon(l_remote.full.strServer, l_remote.full.strShare)) {
            // The user is compared without case, the password exactly, as a logon does.
            if (!text::EqualNoCase(l_strUser, l_logon->strUser) ||
                l_strPassword != l_logon->strPassword)
                return ERROR_LOGON_FAILURE;
        }
        if (!l_remote.full.elements.empty()) {
            if (DWORD l_dw = path::MapShareFolder(l_remote.full, l_mapped)) return l_dw;
            // Mapping can succeed for a folder that is not there or for a plain file, hence both
            // flags.
            if (!l_mapped.bExists || !l_mapped.bIsDirectory) return ERROR_BAD_NET_NAME;
        }
        if (l_nExisting)
            return p_store.Prepare("UPDATE connections SET uses = uses + 1 WHERE id = ?")
                .Bind(1, l_nExisting)
                .Run();
        DWORD l_dw =
            p_store
                .Prepare("INSERT INTO connections(remote, fold, server, share, user, uses, "
                         "tree) VALUES(?, ?, ?, ?, ?, 1, ?)")
                .Bind(1, l_remote.strCanonical)
                .Bind(2, l_strFold)
                .Bind(3, l_strServerFold)
                .Bind(4, l_strShareFold)
                .Bind(5, l_strUser)
                .Bind(6, l_nTree)
                .Run();
        // The first connection to a share opens its tree, named by its own id.
        if (l_dw || l_nTree) return l_dw;
        // Must directly follow the insert, as last_insert_rowid() names the latest one. If the
        // first row gets id 7, its tree is 7, and a second folder of the share, id 8, also takes
        // tree 7. Tree 7 lives on when row 7 is deleted first.
        return p_store.Prepare("UPDATE connections SET tree = id WHERE id = last_insert_rowid()")
            .Run();
    });
}

NET_API_STATUS NetUseDel(const wchar_t* p_pszServerName, const wchar_t* p_pszUseName,
                         DWORD p_nForceLevel) {
    if (!IsLocalServerName(p_pszServerName)) return ERROR_NOT_SUPPORTED;
    if (!p_pszUseName || p_nForceLevel > USE_LOTS_OF_FORCE) return ERROR_INVALID_PARAMETER;
    RemoteName l_remote;
    // A name that does not parse can never have been stored, so it counts as not found.
    if (ParseRemoteName(p_pszUseName, l_remote) != ERROR_SUCCESS) return NERR_UseNotFound;
    const std::wstring l_strFold = text::ToUpper(l_remote.strCanonical);

    return net::NetworkStore::Write([&](net::NetworkStore& p_store) -> DWORD {
        std::int64_t l_nId = 0, l_nUses = 0, l_nTree = 0;
        {
            auto l_stmt = p_store.Prepare("SELECT id, uses, tree FROM connections WHERE fold = ?");
            l_stmt.Bind(1, l_strFold);
            if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : NERR_UseNotFound;
            l_nId = l_stmt.Int(0);
            l_nUses = l_stmt.Int(1);
            l_nTree = l_stmt.Int(2);
        }
        // With two uses or more the row stays, so neither open files nor the force level matter
        // yet.
        if (l_nUses > 1)
            return p_store.Prepare("UPDATE connections SET uses = uses - 1 WHERE id = ?")
                .Bind(1, l_nId)
                .Run();
        bool l_bLastOfTree = true;
        {
            // Counts the other rows of the tree; while one remains, the open handles stay valid
            // and deleting this row needs no force.
            auto l_stmt =
                p_store.Prepare("SELECT count(*) FROM connections WHERE tree = ? AND id <> ?");
            l_stmt.Bind(1, l_nTree).Bind(2, l_nId);
            if (!l_stmt.Step()) return l_stmt.Error() ? l_stmt.Error() : ERROR_GEN_FAILURE;
            l_bLastOfTree = l_stmt.Int(0) == 0;
        }
        // USE_NOFORCE and USE_FORCE are treated alike here. With USE_LOTS_OF_FORCE the row goes
        // despite open handles, which find out through IsCut.
        if (l_bLastOfTree && p_nForceLevel < USE_LOTS_OF_FORCE && OpenOnTree(l_nTree) > 0)
            return ERROR_OPEN_FILES;
        return p_store.Prepare("DELETE FROM connections WHERE id = ?").Bind(1, l_nId).Run();
    });
}

namespace net {

// The first match will do, since all rows of a share carry the same tree. A store that cannot be
// read also gives 0, as if not connected.
std::int64_t ConnectedTree(const std::wstring& p_strServer, const std::wstring& p_strShare) {
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    std::vector<ShareConnection> l_connections;
    if (!l_pStore || l_pStore->Connections(l_connections)) return 0;
    for (const auto& l_c : l_connections)
        if (text::EqualNoCase(l_c.strServer, p_strServer) &&
            text::EqualNoCase(l_c.strShare, p_strShare))
            return l_c.nTree;
    return 0;
}

TreeOpen::TreeOpen(std::int64_t p_nTree) : m_nTree(p_nTree) {
    OpenCounts& l_counts = TheOpenCounts();
    std::lock_guard<std::mutex> l_lock(l_counts.m_mutex);
    // A missing entry starts at 0, so the first handle makes it 1.
    ++l_counts.m_counts[m_nTree];
}

TreeOpen::~TreeOpen() {
    OpenCounts& l_counts = TheOpenCounts();
    std::lock_guard<std::mutex> l_lock(l_counts.m_mutex);
    // Dropping the entry at zero keeps the map to trees with open handles.
    if (--l_counts.m_counts[m_nTree] <= 0) l_counts.m_counts.erase(m_nTree);
}

// Reads the store on every call, which is how a deletion by another process is noticed. An
// unreadable store counts as cut.
bool TreeOpen::IsCut() const {
    DWORD l_dwError = 0;
    auto l_pStore = NetworkStore::ForMachine(l_dwError);
    std::vector<ShareConnection> l_connections;
    if (!l_pStore || l_pStore->Connections(l_connections)) return true;
    for (const auto& l_c : l_connections)
        if (l_c.nTree == m_nTree) return false;
    return true;
}

} // namespace net
} // namespace win
