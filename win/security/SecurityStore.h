#pragma once
// Inside the security facility: security.db in the machine root, one connection per process
// and machine attach; every process of the machine sees the same accounts.
//
//   meta(name, value)                 machine_sid, next_rid
//   users(rid, name, fold, hash, flags, comment, full_name, home_dir, script, expired)
//   groups(sid, name, fold, comment, builtin)      local groups, BUILTIN aliases among them
//   members(grp, member)              SID texts
//   rights(sid, name)                 LSA account rights and privileges
//   shares(fold, name, path, remark, type, max_uses, security)
//   paths(fold, security)             descriptors of files, folders and drive roots
//
// `fold` is the name in Windows' upper case, the key lookups use. A new store gets the
// machine SID of machine.ini [Security] MachineSid, else a random one, and keeps it; RIDs of
// new accounts count up from 1000 and are never given twice. The built-in accounts
// (Administrator 500, Guest 501, disabled), the BUILTIN aliases and the account of
// [Machine] UserName (made at first use, an administrator) are always there.

#include "win/core/Types.h"
#include "win/security/Sid.h"
#include "win/sqlite/Database.h"

#include <memory>
#include <string>

namespace win::security {

class SecurityStore {
public:
    // The store of the attached machine, opened (and made) at first use and again after the
    // machine changes. Null, with the Win32 code in p_dwError, when there is no machine or
    // the file cannot be used.
    static std::shared_ptr<SecurityStore> ForMachine(DWORD& p_dwError);
    // The store only when the machine has one already: the file calls ask it about every
    // delete and move, and a machine that never set a descriptor has nothing to drop.
    static std::shared_ptr<SecurityStore> IfPresent();

    sqlite::Database& Db() { return m_db; }
    std::recursive_mutex& Mutex() { return m_db.Mutex(); }

    const SidBytes& MachineSid() const { return m_machineSid; }
    const std::wstring& MachineSidText() const { return m_strMachineSid; }
    // The account the process runs as.
    DWORD RunningRid() const { return m_nRunningRid; }

private:
    SecurityStore() = default;
    DWORD Init(const std::string& p_strPath);
    DWORD Seed();
    DWORD EnsureRunningAccount();

    sqlite::Database m_db;
    std::weak_ptr<const void> m_wpMachine;
    SidBytes m_machineSid;
    std::wstring m_strMachineSid;
    DWORD m_nRunningRid = 0;
};

// The name as lookups compare it: Windows' upper case, in UTF-8.
std::string FoldName(const std::wstring& p_strName);

// A setting of machine.ini [Security].
std::wstring Setting(const std::wstring& p_strKey, const std::wstring& p_strDefault);

} // namespace win::security
