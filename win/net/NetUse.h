#pragma once
// Connections to the shares of servers (network uses). A share that machine.ini describes
//
//   [Share \\FILESRV\Backup]
//   User=backup
//   Password=...
//
// is reachable by its UNC paths only while the logon session holds a connection to it, made by
// NetUseAdd with that user and password; a share without such a section is open to everyone.
// Connections belong to the logon session, not the process (NetworkState.h): every process of
// the machine sees them, and a boot ends them.
//
// Windows' rules kept: one user per server for the session (ERROR_SESSION_CREDENTIAL_CONFLICT),
// a connection with files open ends only by force (ERROR_OPEN_FILES), and the handles of a
// share whose last connection ended fail with ERROR_NETNAME_DELETED. Open files are counted in
// the process that opened them.

#include "win/core/Types.h"

#include <cstdint>
#include <string>

namespace win {

using NET_API_STATUS = DWORD;
constexpr NET_API_STATUS NERR_Success = 0;

constexpr DWORD USE_NOFORCE = 0;
constexpr DWORD USE_FORCE = 1;
constexpr DWORD USE_LOTS_OF_FORCE = 2;

constexpr DWORD USE_WILDCARD = static_cast<DWORD>(-1);
constexpr DWORD USE_DISKDEV = 0;

// Index of the bad field in parm_err, with ERROR_INVALID_PARAMETER.
constexpr DWORD USE_LOCAL_PARMNUM = 1;
constexpr DWORD USE_REMOTE_PARMNUM = 2;
constexpr DWORD USE_ASGTYPE_PARMNUM = 4;

struct USE_INFO_2 {
    wchar_t* ui2_local;
    wchar_t* ui2_remote;
    wchar_t* ui2_password;
    DWORD ui2_status;
    DWORD ui2_asg_type;
    DWORD ui2_refcount;
    DWORD ui2_usecount;
    wchar_t* ui2_username;
    wchar_t* ui2_domainname;
};

// Level 2 only (else ERROR_INVALID_LEVEL), on the local computer (a null or empty server
// name), without a local device. The remote name is "\\server\share" or a folder below it,
// which must exist. Errors: ERROR_BAD_NETPATH (unknown server), ERROR_BAD_NET_NAME (unknown
// share or folder, or no UNC name), ERROR_LOGON_FAILURE (user or password wrong for the
// share), ERROR_SESSION_CREDENTIAL_CONFLICT (another user is connected to the server),
// ERROR_INVALID_PARAMETER with *p_pParmErr (an empty or over-long remote name, a device type
// other than disk). A null user is the logged-on one. The same remote name again by the same
// user counts one more use.
NET_API_STATUS NetUseAdd(const wchar_t* p_pszServerName, DWORD p_nLevel, BYTE* p_pBuffer,
                         DWORD* p_pParmErr);
// Removes one use of the remote name (NERR_UseNotFound when the session has none); the last
// use of a share with files open in this process ends only with USE_LOTS_OF_FORCE (else
// ERROR_OPEN_FILES), and those files' handles then fail with ERROR_NETNAME_DELETED.
NET_API_STATUS NetUseDel(const wchar_t* p_pszServerName, const wchar_t* p_pszUseName,
                         DWORD p_nForceLevel);

namespace net {

// The tree connect that makes the share reachable, 0 when the session has no connection to
// it. Only for shares that machine.ini asks a logon for.
std::int64_t ConnectedTree(const std::wstring& p_strServer, const std::wstring& p_strShare);

// A file handle open on a share's tree, counted for NetUseDel's ERROR_OPEN_FILES; cut once the
// tree's last connection ended (in any process of the machine).
class TreeOpen {
public:
    explicit TreeOpen(std::int64_t p_nTree);
    ~TreeOpen();
    TreeOpen(const TreeOpen&) = delete;
    TreeOpen& operator=(const TreeOpen&) = delete;
    bool IsCut() const;

private:
    std::int64_t m_nTree;
};

} // namespace net
} // namespace win
