/*
 * Opens the SQLite database with the accounts, groups, rights, shares and descriptors of a
 * machine, and fills a new one. ForMachine keeps one current store for the process, tied to the
 * machine state object, and builds another when that object has changed. Init commits schema and
 * seed data in one transaction and then finds or makes the running account in a second step. A
 * store becomes current only after all of this has succeeded, so after a failure the next call
 * tries again. IfPresent takes the same route, but only when the database file already exists.
 */
#include "win/security/SecurityStore.h"

#include "win/core/Errors.h"
#include "win/machine/MachineState.h"
#include "win/machine/System.h"
#include "win/security/Accounts.h"
#include "win/security/NetTypes.h"
#include "win/text/Encoding.h"

#include <mutex>
#include <random>
#include <sys/stat.h>

namespace win::security {

namespace {

// Runs at each opening, so every statement has to tolerate what is already there; changing a
// column here does not alter a table that exists. The unique fold columns stop two names that
// differ only in case. members.member has no foreign key because it also holds SIDs without a row
// of their own, such as S-1-5-4. SQLite carries out the cascade only on connections with foreign
// keys switched on.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users(
  rid INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  fold TEXT NOT NULL UNIQUE,
  hash TEXT NOT NULL DEFAULT '',
  flags INTEGER NOT NULL,
  comment TEXT NOT NULL DEFAULT '',
  full_name TEXT NOT NULL DEFAULT '',
  home_dir TEXT NOT NULL DEFAULT '',
  script TEXT NOT NULL DEFAULT '',
  expired INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS groups(
  sid TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  fold TEXT NOT NULL UNIQUE,
  comment TEXT NOT NULL DEFAULT '',
  builtin INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS members(
  grp TEXT NOT NULL REFERENCES groups(sid) ON DELETE CASCADE,
  member TEXT NOT NULL,
  PRIMARY KEY(grp, member));
CREATE INDEX IF NOT EXISTS members_of ON members(member);
CREATE TABLE IF NOT EXISTS rights(sid TEXT NOT NULL, name TEXT NOT NULL,
  PRIMARY KEY(sid, name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS shares(
  fold TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  path TEXT NOT NULL,
  remark TEXT NOT NULL,
  type INTEGER NOT NULL,
  max_uses INTEGER NOT NULL,
  security BLOB) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS paths(fold TEXT PRIMARY KEY, security BLOB NOT NULL) WITHOUT ROWID;
)";

// An alias below S-1-5-32; Seed makes the SID text by appending nRid.
struct BuiltinGroup {
    DWORD nRid;
    const wchar_t* pszName;
    const wchar_t* pszComment;
};

// Written only when a store is first seeded, so a later change to this table does not reach
// existing stores.
const BuiltinGroup kBuiltinGroups[] = {
    {DOMAIN_ALIAS_RID_ADMINS, L"Administrators",
     L"Administrators have complete and unrestricted access to the computer/domain"},
    {DOMAIN_ALIAS_RID_USERS, L"Users",
     L"Users are prevented from making accidental or intentional system-wide changes and can "
     L"run most applications"},
    {DOMAIN_ALIAS_RID_GUESTS, L"Guests",
     L"Guests have the same access as members of the Users group by default, except for the "
     L"Guest account which is further restricted"},
    {DOMAIN_ALIAS_RID_POWER_USERS, L"Power Users",
     L"Power Users are included for backwards compatibility and possess limited administrative "
     L"powers"},
};

// The account rights a fresh Windows gives its groups, so that the rights list starts as the
// technician knows it.
struct DefaultRight {
    const wchar_t* pszSid;
    const wchar_t* pszRight;
};

// S-1-5-32-544 is Administrators, S-1-5-32-545 is Users and S-1-1-0 is Everyone. Each pair may
// appear once: the rights table has the pair as its key, and a duplicate would make Seed fail.
const DefaultRight kDefaultRights[] = {
    {L"S-1-5-32-544", L"SeBackupPrivilege"},        {L"S-1-5-32-544", L"SeRestorePrivilege"},
    {L"S-1-5-32-544", L"SeShutdownPrivilege"},      {L"S-1-5-32-544", L"SeSecurityPrivilege"},
    {L"S-1-5-32-544", L"SeTakeOwnershipPrivilege"}, {L"S-1-5-32-544", L"SeSystemtimePrivilege"},
    {L"S-1-5-32-544", L"SeInteractiveLogonRight"},  {L"S-1-5-32-544", L"SeNetworkLogonRight"},
    {L"S-1-5-32-545", L"SeInteractiveLogonRight"},  {L"S-1-5-32-545", L"SeNetworkLogonRight"},
    {L"S-1-5-32-545", L"SeShutdownPrivilege"},      {L"S-1-1-0", L"SeNetworkLogonRight"},
    {L"S-1-1-0", L"SeChangeNotifyPrivilege"},
};

// Compares ownership and not addresses. The weak pointer keeps the control block alive, so a new
// state that happens to reuse a freed state's address is still seen as different.
template <typename T>
bool SameOwner(const std::weak_ptr<const void>& p_wp, const std::shared_ptr<T>& p_p) {
    return !p_wp.owner_before(p_p) && !p_p.owner_before(p_wp);
}

// The mutex guards the pointer, not the store behind it, which has a mutex of its own.
struct Current {
    std::mutex m_mutex;
    std::shared_ptr<SecurityStore> m_pStore;
};

Current& TheCurrent() {
    static Current* s_pCurrent = new Current; // usable from static destructors
    return *s_pCurrent;
}

std::wstring RandomMachineSid() {
    std::random_device l_random;
    std::wstring l_str = L"S-1-5-21";
    // Setting one high bit keeps each number at 268435456 or more and within 32 bits: a random 5
    // becomes 0x10000005, or 268435461.
    for (int l_n = 0; l_n < 3; ++l_n) l_str += L"-" + std::to_wstring(l_random() | 0x10000000u);
    return l_str;
}

// Empty when no machine is attached, which IfPresent takes as no store.
std::string HostPath() {
    auto l_pState = machine::State();
    return l_pState ? l_pState->strRoot + "/security.db" : std::string();
}

} // namespace

// Rows must be written and looked up through this same function, or the fold columns will not
// match.
std::string FoldName(const std::wstring& p_strName) {
    return text::WideToUtf8(text::ToUpper(p_strName));
}

std::wstring Setting(const std::wstring& p_strKey, const std::wstring& p_strDefault) {
    auto l_pState = machine::State();
    return l_pState ? l_pState->ini.Get(L"Security", p_strKey, p_strDefault) : p_strDefault;
}

std::shared_ptr<SecurityStore> SecurityStore::ForMachine(DWORD& p_dwError) {
    p_dwError = ERROR_SUCCESS;
    auto l_pState = machine::State();
    if (!l_pState) {
        p_dwError = ERROR_NOT_READY;
        return nullptr;
    }
    Current& l_current = TheCurrent();
    // Held through Init as well, so two threads at first use cannot each open a store; the second
    // waits and gets the first one's.
    std::lock_guard<std::mutex> l_lock(l_current.m_mutex);
    if (l_current.m_pStore && SameOwner(l_current.m_pStore->m_wpMachine, l_pState))
        return l_current.m_pStore;
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<SecurityStore> l_pNew(new SecurityStore);
    p_dwError = l_pNew->Init(l_pState->strRoot + "/security.db");
    if (p_dwError) return nullptr;
    // A weak reference, so the store does not keep a detached machine alive. Replacing the current
    // store only drops this reference to the old one; callers that still hold it can go on using
    // it.
    l_pNew->m_wpMachine = l_pState;
    l_current.m_pStore = l_pNew;
    return l_pNew;
}

std::shared_ptr<SecurityStore> SecurityStore::IfPresent() {
    std::string l_strPath = HostPath();
    struct stat l_st;
    // The file is looked for first because ForMachine would create it.
    if (l_strPath.empty() || ::stat(l_strPath.c_str(), &l_st) != 0) return nullptr;
    DWORD l_dw = 0;
    // The error code is dropped: to the caller, a store that cannot be opened looks the same as
    // none.
    return ForMachine(l_dw);
}

DWORD SecurityStore::Init(const std::string& p_strPath) {
    if (DWORD l_dw = m_db.Open(p_strPath)) return l_dw;
    {
        // The inner block ends this transaction before EnsureRunningAccount starts its own; SQLite
        // does not nest plain transactions.
        sqlite::Transaction l_tx(m_db);
        if (l_tx.Error()) return l_tx.Error();
        if (DWORD l_dw = m_db.Exec(kSchema)) return l_dw;
        if (DWORD l_dw = Seed()) return l_dw;
        if (DWORD l_dw = l_tx.Commit()) return l_dw;
    }
    return EnsureRunningAccount();
}

// Inside Init's transaction: what every store holds from its start, made once.
DWORD SecurityStore::Seed() {
    auto l_get = m_db.Prepare("SELECT value FROM meta WHERE name = 'machine_sid'");
    if (l_get.Step()) m_strMachineSid = l_get.Text(0);
    // A read error must end here. Otherwise the empty text would pass for a new store and seeding
    // would begin.
    if (DWORD l_dw = l_get.Run()) return l_dw;
    // The machine SID doubles as the mark of a seeded store: it is committed together with all the
    // rows below, so finding it means they are there too.
    if (!m_strMachineSid.empty()) {
        if (!TextToSid(m_strMachineSid, m_machineSid)) return ERROR_INVALID_SID;
        return ERROR_SUCCESS;
    }
    m_strMachineSid = Setting(L"MachineSid", L"");
    if (m_strMachineSid.empty()) m_strMachineSid = RandomMachineSid();
    // Only a domain SID of the usual form takes accounts below it.
    if (!TextToSid(m_strMachineSid, m_machineSid) ||
        m_strMachineSid.compare(0, 9, L"S-1-5-21-") != 0)
        return ERROR_INVALID_SID;
    // Stores the text as rebuilt from the bytes, so that one SID has one spelling:
    // S-1-5-21-007-8-9 becomes S-1-5-21-7-8-9. SID texts are compared as plain strings in the
    // tables.
    m_strMachineSid = SidToText(m_machineSid);
    // A statement is bound afresh for each row: each Prepare hands it out reset.
    const char* const l_pszMeta = "INSERT INTO meta(name, value) VALUES(?, ?)";
    if (DWORD l_dw =
            m_db.Prepare(l_pszMeta).BindText(1, "machine_sid").Bind(2, m_strMachineSid).Run())
        return l_dw;
    if (DWORD l_dw = m_db.Prepare(l_pszMeta)
                         .BindText(1, "next_rid")
                         .BindText(2, std::to_string(kFirstRid))
                         .Run())
        return l_dw;

    // Groups come before the memberships because members.grp refers to groups.sid. RID 544 gives
    // S-1-5-32-544.
    for (const auto& l_builtin : kBuiltinGroups) {
        GroupRecord l_group;
        l_group.strSid = L"S-1-5-32-" + std::to_wstring(l_builtin.nRid);
        l_group.strName = l_builtin.pszName;
        l_group.strComment = l_builtin.pszComment;
        l_group.bBuiltin = true;
        if (DWORD l_dw = InsertGroup(*this, l_group)) return l_dw;
    }
    UserRecord l_admin;
    // The built-in accounts set their RID themselves, unlike the account made in
    // EnsureRunningAccount.
    l_admin.nRid = DOMAIN_USER_RID_ADMIN;
    l_admin.strName = L"Administrator";
    l_admin.dwFlags = UF_SCRIPT | UF_NORMAL_ACCOUNT | UF_DONT_EXPIRE_PASSWD;
    l_admin.strComment = L"Built-in account for administering the computer/domain";
    UserRecord l_guest;
    l_guest.nRid = DOMAIN_USER_RID_GUEST;
    l_guest.strName = L"Guest";
    l_guest.dwFlags = UF_SCRIPT | UF_ACCOUNTDISABLE | UF_PASSWD_NOTREQD | UF_PASSWD_CANT_CHANGE |
                      UF_NORMAL_ACCOUNT | UF_DONT_EXPIRE_PASSWD;
    l_guest.strComment = L"Built-in account for guest access to the computer/domain";
    for (UserRecord* l_pUser : {&l_admin, &l_guest})
        if (DWORD l_dw = InsertUser(*this, *l_pUser)) return l_dw;
    // The machine SID must be known by now, since the two account SIDs here lie below it.
    const std::pair<const wchar_t*, std::wstring> l_members[] = {
        {L"S-1-5-32-544", UserSidText(*this, DOMAIN_USER_RID_ADMIN)},
        {L"S-1-5-32-545", L"S-1-5-4"},  // INTERACTIVE
        {L"S-1-5-32-545", L"S-1-5-11"}, // Authenticated Users
        {L"S-1-5-32-546", UserSidText(*this, DOMAIN_USER_RID_GUEST)},
    };
    for (const auto& l_member : l_members)
        if (DWORD l_dw = AddMember(*this, l_member.first, l_member.second)) return l_dw;
    for (const auto& l_default : kDefaultRights)
        if (DWORD l_dw = m_db.Prepare("INSERT INTO rights(sid, name) VALUES(?, ?)")
                             .Bind(1, std::wstring(l_default.pszSid))
                             .Bind(2, std::wstring(l_default.pszRight))
                             .Run())
            return l_dw;
    return ERROR_SUCCESS;
}

// The account the process runs as: made at first use, as an administrator, the way a PC's
// first account is made at set-up. A name that belongs to a group runs as Administrator.
DWORD SecurityStore::EnsureRunningAccount() {
    // Keeps other threads out from the first lookup to the end. The mutex is recursive, so a call
    // made from here can take it again on the same thread.
    std::lock_guard<std::recursive_mutex> l_lock(m_db.Mutex());
    const std::wstring l_strName = sys::UserName();
    UserRecord l_user;
    if (FindUser(*this, l_strName, l_user)) {
        m_nRunningRid = l_user.nRid;
        return ERROR_SUCCESS;
    }
    // The fallback is set before the checks: a name that is taken or not valid still leaves a
    // usable RID, and the store opens normally.
    m_nRunningRid = DOMAIN_USER_RID_ADMIN;
    if (NameTaken(*this, l_strName) || !IsValidAccountName(l_strName, 20)) return ERROR_SUCCESS;
    sqlite::Transaction l_tx(m_db);
    if (l_tx.Error()) return l_tx.Error();
    // Another process of the machine may have made it meanwhile.
    if (FindUser(*this, l_strName, l_user)) {
        m_nRunningRid = l_user.nRid;
        return ERROR_SUCCESS;
    }
    // Clears whatever the failed lookups left in the record. No RID is set; it is read back from
    // the record after InsertUser.
    l_user = UserRecord();
    l_user.strName = l_strName;
    l_user.dwFlags = UF_SCRIPT | UF_NORMAL_ACCOUNT | UF_DONT_EXPIRE_PASSWD;
    if (DWORD l_dw = InsertUser(*this, l_user)) return l_dw;
    const std::wstring l_strSid = UserSidText(*this, l_user.nRid);
    // The new account joins both Administrators and Users.
    for (const wchar_t* l_pszGroup : {L"S-1-5-32-544", L"S-1-5-32-545"})
        if (DWORD l_dw = AddMember(*this, l_pszGroup, l_strSid)) return l_dw;
    if (DWORD l_dw = l_tx.Commit()) return l_dw;
    // Set only after the commit, so that it never names an account that was not saved.
    m_nRunningRid = l_user.nRid;
    return ERROR_SUCCESS;
}

} // namespace win::security
