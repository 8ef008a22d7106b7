#pragma once
// Inside the security facility: the account rows of the store, for callers that hold its lock.
// Users are kept by RID (their SID is the machine SID and the RID); groups, BUILTIN aliases
// among them, by SID text; members by SID text.

#include "win/core/Types.h"
#include "win/security/SecurityStore.h"

#include <string>
#include <vector>

namespace win::security {

constexpr DWORD kFirstRid = 1000;

struct UserRecord {
    DWORD nRid = 0;
    std::wstring strName;
    std::string strHash; // crypt(3) text; empty: no password
    DWORD dwFlags = 0;
    std::wstring strComment, strFullName, strHomeDir, strScript;
    bool bExpired = false;
};

struct GroupRecord {
    std::wstring strSid;
    std::wstring strName;
    std::wstring strComment;
    bool bBuiltin = false;
};

// An account as the lookups give it.
struct AccountRef {
    SID_NAME_USE use = SidTypeUnknown;
    SidBytes sid;
    std::wstring strName;
    std::wstring strDomain;
};

bool FindUser(SecurityStore& p_store, const std::wstring& p_strName, UserRecord& p_out);
bool FindUserByRid(SecurityStore& p_store, DWORD p_nRid, UserRecord& p_out);
// From p_nFromRid on, in RID order.
std::vector<UserRecord> ListUsers(SecurityStore& p_store, DWORD p_nFromRid = 0);
std::wstring UserSidText(SecurityStore& p_store, DWORD p_nRid);

bool FindGroup(SecurityStore& p_store, const std::wstring& p_strName, GroupRecord& p_out);
bool FindGroupBySid(SecurityStore& p_store, const std::wstring& p_strSid, GroupRecord& p_out);
// In name order.
std::vector<GroupRecord> ListGroups(SecurityStore& p_store);
std::vector<std::wstring> MembersOf(SecurityStore& p_store, const std::wstring& p_strGroupSid);
// The SIDs of the groups that hold the member, in name order.
std::vector<std::wstring> GroupsOf(SecurityStore& p_store, const std::wstring& p_strMemberSid);

// Inside a write transaction. The name is checked by the caller.
DWORD InsertUser(SecurityStore& p_store, UserRecord& p_user); // gives p_user its RID
DWORD UpdateUser(SecurityStore& p_store, const UserRecord& p_user);
DWORD InsertGroup(SecurityStore& p_store, GroupRecord& p_group); // a local group gets its SID
DWORD AddMember(SecurityStore& p_store, const std::wstring& p_strGroupSid,
                const std::wstring& p_strMemberSid);

// The account of a name: "name", or "domain\name" with this computer's name, "BUILTIN" or
// "NT AUTHORITY" as the domain; users first, then groups, then the well-known accounts, so a
// bare name finds the account a technician made rather than a well-known one of that name.
bool ResolveName(SecurityStore& p_store, const std::wstring& p_strName, AccountRef& p_out);
bool ResolveSid(SecurityStore& p_store, const SidBytes& p_sid, AccountRef& p_out);
// Whether a user or group of this computer already has the name (the well-known accounts live
// outside its account database, so a user may be called "Service").
bool NameTaken(SecurityStore& p_store, const std::wstring& p_strName);
// Names Windows refuses for accounts: empty, over 20 characters (256 for groups), with
// "\/[]:|<>+=;,?*@ or a control character, or only dots and blanks.
bool IsValidAccountName(const std::wstring& p_strName, size_t p_nMaxLength);

// The well-known SIDs with fixed names (Everyone, SYSTEM, INTERACTIVE, ...).
SidBytes WellKnownSid(const wchar_t* p_pszSidText);

} // namespace win::security
