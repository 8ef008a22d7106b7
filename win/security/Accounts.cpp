/*
 * Keeps users, groups and memberships in the tables of the security store and translates between
 * names, SIDs and account references. The lookups fill plain records from rows; ResolveName and
 * ResolveSid try users, then groups, then a fixed table of well-known SIDs. New users and groups
 * draw their numbers from one counter in the meta table. Nothing here opens a transaction, so a
 * caller whose steps must hold together has to provide one.
 */
#include "win/security/Accounts.h"

#include "win/core/Errors.h"
#include "win/machine/System.h"
#include "win/text/Encoding.h"

#include <cstdlib>
#include <cwchar>

namespace win::security {

namespace {

// An account that is not in the store.
struct WellKnown {
    const wchar_t* pszSid;
    const wchar_t* pszName;
    const wchar_t* pszDomain;
};

// ResolveSid compares these texts exactly with what SidToText returns, so they must be spelled in
// the same form. An empty domain means that a qualified name matches only with nothing before the
// backslash.
const WellKnown kWellKnown[] = {
    {L"S-1-1-0", L"Everyone", L""},
    {L"S-1-2-0", L"LOCAL", L""},
    {L"S-1-3-0", L"CREATOR OWNER", L""},
    {L"S-1-5-2", L"NETWORK", L"NT AUTHORITY"},
    {L"S-1-5-4", L"INTERACTIVE", L"NT AUTHORITY"},
    {L"S-1-5-6", L"SERVICE", L"NT AUTHORITY"},
    {L"S-1-5-11", L"Authenticated Users", L"NT AUTHORITY"},
    {L"S-1-5-18", L"SYSTEM", L"NT AUTHORITY"},
    {L"S-1-5-19", L"LOCAL SERVICE", L"NT AUTHORITY"},
    {L"S-1-5-20", L"NETWORK SERVICE", L"NT AUTHORITY"},
};

const wchar_t* const kBuiltinDomain = L"BUILTIN";

// The statement must stand on a row. The indexes follow the order of QV_USER_COLUMNS.
UserRecord ReadUser(const sqlite::Statement& p_stmt) {
    UserRecord l_user;
    l_user.nRid = static_cast<DWORD>(p_stmt.Int(0));
    l_user.strName = p_stmt.Text(1);
    l_user.strHash = p_stmt.TextUtf8(2);
    l_user.dwFlags = static_cast<DWORD>(p_stmt.Int(3));
    l_user.strComment = p_stmt.Text(4);
    l_user.strFullName = p_stmt.Text(5);
    l_user.strHomeDir = p_stmt.Text(6);
    l_user.strScript = p_stmt.Text(7);
    l_user.bExpired = p_stmt.Int(8) != 0;
    return l_user;
}

// Expects the columns sid, name, comment, builtin in that order, as the group queries below list
// them.
GroupRecord ReadGroup(const sqlite::Statement& p_stmt) {
    GroupRecord l_group;
    l_group.strSid = p_stmt.Text(0);
    l_group.strName = p_stmt.Text(1);
    l_group.strComment = p_stmt.Text(2);
    l_group.bBuiltin = p_stmt.Int(3) != 0;
    return l_group;
}

// Shared by the user queries and by InsertUser: a column added or moved here must also change in
// ReadUser and in InsertUser's placeholders and binds.
#define QV_USER_COLUMNS "rid, name, hash, flags, comment, full_name, home_dir, script, expired"

// RIDs count up and are never given twice, so a deleted account's SID never comes back.
DWORD TakeRid(SecurityStore& p_store, DWORD& p_nRid) {
    // The counter is read and raised by two statements, so the caller's write transaction is what
    // keeps two processes from taking the same number.
    auto& l_db = p_store.Db();
    auto l_next = l_db.Prepare("SELECT value FROM meta WHERE name = 'next_rid'");
    // No row and no error means that the counter itself is missing from the store.
    if (!l_next.Step()) return l_next.Error() ? l_next.Error() : ERROR_INVALID_DATA;
    p_nRid = static_cast<DWORD>(std::strtoul(l_next.TextUtf8(0).c_str(), nullptr, 10));
    // Finishes the read, so that it is not left open across the update.
    l_next.Run();
    auto l_bump = l_db.Prepare("UPDATE meta SET value = ? WHERE name = 'next_rid'");
    // The store holds the next free number: reading 1000 hands out 1000 and writes 1001.
    return l_bump.BindText(1, std::to_string(p_nRid + 1)).Run();
}

AccountRef FromGroup(const GroupRecord& p_group) {
    AccountRef l_ref;
    l_ref.use = SidTypeAlias;
    TextToSid(p_group.strSid, l_ref.sid);
    l_ref.strName = p_group.strName;
    // The domain chosen here is the one ResolveName accepts for the same group, so a name built
    // from the reference resolves back.
    l_ref.strDomain = p_group.bBuiltin ? kBuiltinDomain : sys::ComputerName();
    return l_ref;
}

AccountRef FromUser(SecurityStore& p_store, const UserRecord& p_user) {
    AccountRef l_ref;
    l_ref.use = SidTypeUser;
    // The users table holds just the RID; the full SID is the machine's with that number appended.
    l_ref.sid = AppendRid(p_store.MachineSid(), p_user.nRid);
    l_ref.strName = p_user.strName;
    l_ref.strDomain = sys::ComputerName();
    return l_ref;
}

AccountRef FromWellKnown(const WellKnown& p_known) {
    AccountRef l_ref;
    l_ref.use = SidTypeWellKnownGroup;
    TextToSid(p_known.pszSid, l_ref.sid);
    l_ref.strName = p_known.pszName;
    l_ref.strDomain = p_known.pszDomain;
    return l_ref;
}

} // namespace

// Looks up the folded name, which InsertUser stores beside the name as typed; both must use
// FoldName or existing users would not be found. False covers a failed query as well as no row,
// and p_out is then unchanged.
bool FindUser(SecurityStore& p_store, const std::wstring& p_strName, UserRecord& p_out) {
    auto l_stmt = p_store.Db().Prepare("SELECT " QV_USER_COLUMNS " FROM users WHERE fold = ?");
    l_stmt.BindText(1, FoldName(p_strName));
    if (!l_stmt.Step()) return false;
    p_out = ReadUser(l_stmt);
    return true;
}

bool FindUserByRid(SecurityStore& p_store, DWORD p_nRid, UserRecord& p_out) {
    auto l_stmt = p_store.Db().Prepare("SELECT " QV_USER_COLUMNS " FROM users WHERE rid = ?");
    l_stmt.Bind(1, static_cast<std::int64_t>(p_nRid));
    if (!l_stmt.Step()) return false;
    p_out = ReadUser(l_stmt);
    return true;
}

// The bound is inclusive: 0 lists everyone, and a caller resuming after RID 1005 passes 1006.
std::vector<UserRecord> ListUsers(SecurityStore& p_store, DWORD p_nFromRid) {
    auto l_stmt =
        p_store.Db().Prepare("SELECT " QV_USER_COLUMNS " FROM users WHERE rid >= ? ORDER BY rid");
    l_stmt.Bind(1, static_cast<std::int64_t>(p_nFromRid));
    std::vector<UserRecord> l_users;
    while (l_stmt.Step()) l_users.push_back(ReadUser(l_stmt));
    return l_users;
}

// Must name the same SID as FromUser builds in binary, because memberships are kept as text.
std::wstring UserSidText(SecurityStore& p_store, DWORD p_nRid) {
    return p_store.MachineSidText() + L"-" + std::to_wstring(p_nRid);
}

bool FindGroup(SecurityStore& p_store, const std::wstring& p_strName, GroupRecord& p_out) {
    auto l_stmt =
        p_store.Db().Prepare("SELECT sid, name, comment, builtin FROM groups WHERE fold = ?");
    l_stmt.BindText(1, FoldName(p_strName));
    if (!l_stmt.Step()) return false;
    p_out = ReadGroup(l_stmt);
    return true;
}

bool FindGroupBySid(SecurityStore& p_store, const std::wstring& p_strSid, GroupRecord& p_out) {
    auto l_stmt =
        p_store.Db().Prepare("SELECT sid, name, comment, builtin FROM groups WHERE sid = ?");
    l_stmt.Bind(1, p_strSid);
    if (!l_stmt.Step()) return false;
    p_out = ReadGroup(l_stmt);
    return true;
}

std::vector<GroupRecord> ListGroups(SecurityStore& p_store) {
    auto l_stmt =
        p_store.Db().Prepare("SELECT sid, name, comment, builtin FROM groups ORDER BY fold");
    std::vector<GroupRecord> l_groups;
    while (l_stmt.Step()) l_groups.push_back(ReadGroup(l_stmt));
    return l_groups;
}

std::vector<std::wstring> MembersOf(SecurityStore& p_store, const std::wstring& p_strGroupSid) {
    // By rowid, which normally is the order in which the members were added.
    auto l_stmt = p_store.Db().Prepare("SELECT member FROM members WHERE grp = ? ORDER BY rowid");
    l_stmt.Bind(1, p_strGroupSid);
    std::vector<std::wstring> l_members;
    while (l_stmt.Step()) l_members.push_back(l_stmt.Text(0));
    return l_members;
}

std::vector<std::wstring> GroupsOf(SecurityStore& p_store, const std::wstring& p_strMemberSid) {
    // The join supplies the sort key and leaves out memberships whose group has no row. Only
    // direct memberships are returned; groups within groups are not followed.
    auto l_stmt = p_store.Db().Prepare("SELECT g.sid FROM members m JOIN groups g ON g.sid = m.grp"
                                       " WHERE m.member = ? ORDER BY g.fold");
    l_stmt.Bind(1, p_strMemberSid);
    std::vector<std::wstring> l_groups;
    while (l_stmt.Step()) l_groups.push_back(l_stmt.Text(0));
    return l_groups;
}

DWORD InsertUser(SecurityStore& p_store, UserRecord& p_user) {
    // A RID set by the caller is kept, for accounts with a fixed number; zero draws a new one,
    // which the caller finds in p_user.
    if (!p_user.nRid)
        if (DWORD l_dw = TakeRid(p_store, p_user.nRid)) return l_dw;
    auto l_stmt = p_store.Db().Prepare("INSERT INTO users(" QV_USER_COLUMNS
                                       ", fold) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Places 1 to 9 follow QV_USER_COLUMNS, and the folded name comes last.
    l_stmt.Bind(1, static_cast<std::int64_t>(p_user.nRid))
        .Bind(2, p_user.strName)
        .BindText(3, p_user.strHash)
        .Bind(4, static_cast<std::int64_t>(p_user.dwFlags))
        .Bind(5, p_user.strComment)
        .Bind(6, p_user.strFullName)
        .Bind(7, p_user.strHomeDir)
        .Bind(8, p_user.strScript)
        .Bind(9, p_user.bExpired ? 1 : 0)
        .BindText(10, FoldName(p_user.strName));
    return l_stmt.Run();
}

// The RID picks the row. The name is not written, so a changed strName has no effect here. A RID
// that no user has changes nothing and is no SQLite error.
DWORD UpdateUser(SecurityStore& p_store, const UserRecord& p_user) {
    auto l_stmt = p_store.Db().Prepare(
        "UPDATE users SET hash = ?, flags = ?, comment = ?, full_name = ?, home_dir = ?,"
        " script = ?, expired = ? WHERE rid = ?");
    l_stmt.BindText(1, p_user.strHash)
        .Bind(2, static_cast<std::int64_t>(p_user.dwFlags))
        .Bind(3, p_user.strComment)
        .Bind(4, p_user.strFullName)
        .Bind(5, p_user.strHomeDir)
        .Bind(6, p_user.strScript)
        .Bind(7, p_user.bExpired ? 1 : 0)
        .Bind(8, static_cast<std::int64_t>(p_user.nRid));
    return l_stmt.Run();
}

DWORD InsertGroup(SecurityStore& p_store, GroupRecord& p_group) {
    // A group that brings its own SID, such as a built-in one, uses up no number.
    if (p_group.strSid.empty()) {
        // Local groups draw their RIDs from the same counter as users.
        DWORD l_nRid = 0;
        if (DWORD l_dw = TakeRid(p_store, l_nRid)) return l_dw;
        // Written back, so the caller can add members to the new group at once.
        p_group.strSid = UserSidText(p_store, l_nRid);
    }
    auto l_stmt = p_store.Db().Prepare(
        "INSERT INTO groups(sid, name, fold, comment, builtin) VALUES(?, ?, ?, ?, ?)");
    l_stmt.Bind(1, p_group.strSid)
        .Bind(2, p_group.strName)
        .BindText(3, FoldName(p_group.strName))
        .Bind(4, p_group.strComment)
        .Bind(5, p_group.bBuiltin ? 1 : 0);
    return l_stmt.Run();
}

DWORD AddMember(SecurityStore& p_store, const std::wstring& p_strGroupSid,
                const std::wstring& p_strMemberSid) {
    // A row that would break a uniqueness rule of the table is skipped without an error.
    auto l_stmt = p_store.Db().Prepare("INSERT OR IGNORE INTO members(grp, member) VALUES(?, ?)");
    return l_stmt.Bind(1, p_strGroupSid).Bind(2, p_strMemberSid).Run();
}

bool ResolveName(SecurityStore& p_store, const std::wstring& p_strName, AccountRef& p_out) {
    std::wstring l_strDomain, l_strName = p_strName;
    // The first backslash splits the name: "NT AUTHORITY\SYSTEM" gives the domain "NT AUTHORITY"
    // and the name "SYSTEM".
    size_t l_nSlash = p_strName.find(L'\\');
    const bool l_bQualified = l_nSlash != std::wstring::npos;
    if (l_bQualified) {
        l_strDomain = p_strName.substr(0, l_nSlash);
        l_strName = p_strName.substr(l_nSlash + 1);
    }
    if (l_strName.empty()) return false;
    // An unqualified name sets both flags and so may match a user or either kind of group.
    const bool l_bHere = !l_bQualified || text::EqualNoCase(l_strDomain, sys::ComputerName());
    const bool l_bBuiltin = !l_bQualified || text::EqualNoCase(l_strDomain, kBuiltinDomain);
    UserRecord l_user;
    if (l_bHere && FindUser(p_store, l_strName, l_user)) {
        p_out = FromUser(p_store, l_user);
        return true;
    }
    GroupRecord l_group;
    // A built-in group answers to BUILTIN and not to the computer's name; other groups the
    // reverse. A group found under the wrong domain falls through to the well-known names.
    if (FindGroup(p_store, l_strName, l_group) && (l_group.bBuiltin ? l_bBuiltin : l_bHere)) {
        p_out = FromGroup(l_group);
        return true;
    }
    for (const auto& l_known : kWellKnown) {
        if (!text::EqualNoCase(l_strName, l_known.pszName)) continue;
        // Without a domain, the name alone is enough.
        if (l_bQualified && !text::EqualNoCase(l_strDomain, l_known.pszDomain)) continue;
        p_out = FromWellKnown(l_known);
        return true;
    }
    return false;
}

bool ResolveSid(SecurityStore& p_store, const SidBytes& p_sid, AccountRef& p_out) {
    // An empty text means that the SID could not be written out, so there is nothing to look up.
    std::wstring l_strSid = SidToText(p_sid);
    if (l_strSid.empty()) return false;
    SidBytes l_domain;
    DWORD l_nRid = 0;
    UserRecord l_user;
    // The domain part must be this machine's. Otherwise an account of another machine that ends in
    // 1001 would resolve to the local user 1001.
    if (SplitRid(p_sid, l_domain, l_nRid) && l_domain == p_store.MachineSid() &&
        FindUserByRid(p_store, l_nRid, l_user)) {
        p_out = FromUser(p_store, l_user);
        return true;
    }
    GroupRecord l_group;
    // A local group's SID also starts with the machine's, but its number comes from the shared
    // counter, so the user lookup above misses it and it is found here.
    if (FindGroupBySid(p_store, l_strSid, l_group)) {
        p_out = FromGroup(l_group);
        return true;
    }
    for (const auto& l_known : kWellKnown)
        if (l_strSid == l_known.pszSid) {
            p_out = FromWellKnown(l_known);
            return true;
        }
    return false;
}

// Users and groups share one set of names, because ResolveName tries users first and would hide a
// group of the same name.
bool NameTaken(SecurityStore& p_store, const std::wstring& p_strName) {
    UserRecord l_user;
    GroupRecord l_group;
    return FindUser(p_store, p_strName, l_user) || FindGroup(p_store, p_strName, l_group);
}

bool IsValidAccountName(const std::wstring& p_strName, size_t p_nMaxLength) {
    if (p_strName.empty() || p_strName.size() > p_nMaxLength) return false;
    // Refuses names made up of dots and spaces alone, such as "..".
    if (p_strName.find_first_not_of(L". ") == std::wstring::npos) return false;
    // The backslash matters most: ResolveName would take what stands before it for a domain. The
    // test for control characters comes first and also catches an embedded NUL, which wcschr would
    // match as the terminator of its list.
    for (wchar_t l_c : p_strName)
        if (l_c < 0x20 || std::wcschr(L"\"\\/[]:|<>+=;,?*@", l_c)) return false;
    return true;
}

// Meant for SID texts known to be valid: a failed conversion is not reported to the caller.
SidBytes WellKnownSid(const wchar_t* p_pszSidText) {
    SidBytes l_sid;
    TextToSid(p_pszSidText, l_sid);
    return l_sid;
}

} // namespace win::security
