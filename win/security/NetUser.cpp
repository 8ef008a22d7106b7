/*
 * Answers the user account calls from the security store, turning UserRecords into the level
 * structs and back. Reads find or list accounts, and AnswerUsers packs them into one block through
 * FillRecord, whose levels build on each other. Changes run inside ChangeStore: a UserRecord is
 * loaded or made new, ApplyLevel1 checks the caller's fields and copies them in, and the record is
 * written after that, so a refused field leaves the account row as it was. Privilege is not a
 * stored field but follows from group membership. NetUserEnum takes the store's lock itself and
 * returns the list in portions.
 */
#include "win/security/NetUser.h"

#include "win/core/Errors.h"
#include "win/security/Accounts.h"
#include "win/security/Block.h"
#include "win/security/NetCommon.h"
#include "win/security/Password.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace win {

namespace {

using security::Block;
using security::SecurityStore;
using security::UserRecord;

// Longest name NetUserAdd lets through, handed to IsValidAccountName.
constexpr size_t kMaxUserName = 20;
constexpr size_t kMaxPassword = 256; // PWLEN
// A comment over this length is refused, while home directory, script path and full name are cut
// to it without an error.
constexpr size_t kMaxText = 256;     // comments, paths, full names
// Any bit outside this set makes ValidFlags refuse the whole value.
constexpr DWORD kKnownFlags = UF_SCRIPT | UF_ACCOUNTDISABLE | UF_HOMEDIR_REQUIRED | UF_LOCKOUT |
                              UF_PASSWD_NOTREQD | UF_PASSWD_CANT_CHANGE |
                              UF_ENCRYPTED_TEXT_PASSWORD_ALLOWED | UF_NORMAL_ACCOUNT |
                              UF_DONT_EXPIRE_PASSWD | UF_NOT_DELEGATED;

// Lets the code below treat a null string in a caller's record as an empty one.
std::wstring Text(const wchar_t* p_psz) {
    return p_psz ? p_psz : L"";
}

// Works out the privilege from the groups the account's SID belongs to, so a change of membership
// shows at the next query.
DWORD PrivilegeOf(SecurityStore& p_store, DWORD p_nRid) {
    const auto l_groups = security::GroupsOf(p_store, security::UserSidText(p_store, p_nRid));
    auto l_in = [&](const wchar_t* p_psz) {
        return std::find(l_groups.begin(), l_groups.end(), p_psz) != l_groups.end();
    };
    // S-1-5-32-544 is the built-in Administrators group and S-1-5-32-546 is Guests. Administrators
    // is tested first, so an account in both counts as an administrator.
    if (l_in(L"S-1-5-32-544")) return USER_PRIV_ADMIN;
    if (l_in(L"S-1-5-32-546")) return USER_PRIV_GUEST;
    return USER_PRIV_USER;
}

// Flags as the account keeps them: a script always runs and the type is a normal account.
DWORD StoredFlags(DWORD p_dwFlags) {
    // The type bits are cleared before the normal type is set, so no other type can remain. For
    // example 0x0002, a disabled account, becomes 0x0203.
    return (p_dwFlags & ~UF_ACCOUNT_TYPE_MASK) | UF_SCRIPT | UF_NORMAL_ACCOUNT;
}

// Accepts a type that is absent or normal, and otherwise known bits alone: 0x0203 passes, while
// 0x0100 fails for its type and 0x0004 as an unknown bit.
bool ValidFlags(DWORD p_dwFlags) {
    const DWORD l_dwType = p_dwFlags & UF_ACCOUNT_TYPE_MASK;
    return (l_dwType == 0 || l_dwType == UF_NORMAL_ACCOUNT) && !(p_dwFlags & ~kKnownFlags);
}

// The password rules of this machine for an account with these flags.
NET_API_STATUS CheckPassword(const wchar_t* p_pszPassword, DWORD p_dwFlags, DWORD* p_pdwParmErr) {
    const std::wstring l_str = Text(p_pszPassword);
    // The maximum holds whatever the flags say. It names the password field, whereas a password
    // that is too short has a code of its own and leaves *p_pdwParmErr alone.
    if (l_str.size() > kMaxPassword) {
        if (p_pdwParmErr) *p_pdwParmErr = USER_PASSWORD_PARMNUM;
        return ERROR_INVALID_PARAMETER;
    }
    // wcstol gives 0 for text that is no number, which means no minimum.
    const long l_nMin =
        std::wcstol(security::Setting(L"MinPasswordLength", L"0").c_str(), nullptr, 10);
    // The test for a positive minimum must precede the cast, since a negative setting would turn
    // into a huge size_t and refuse every password.
    if (!(p_dwFlags & UF_PASSWD_NOTREQD) && l_nMin > 0 && l_str.size() < size_t(l_nMin))
        return NERR_PasswordTooShort;
    return NERR_Success;
}

// The common fields of levels 1, 2 and 4, which share their first eight.
template <typename T>
void FillLevel1(T& p_rec, Block& p_block, SecurityStore& p_store, const UserRecord& p_user) {
    // Valid just for structs that begin with the fields of USER_INFO_1 in the same order and
    // types; the template itself does not check this.
    auto* l_pRec = reinterpret_cast<USER_INFO_1*>(&p_rec);
    l_pRec->usri1_name = p_block.Put(p_user.strName);
    // The password is never handed out, not even as its hash.
    l_pRec->usri1_password = nullptr;
    l_pRec->usri1_password_age = 0;
    // The group lookup is made only while the block is being filled. The field is a plain DWORD
    // inside the record, so the 0 used otherwise does not change the measured size.
    l_pRec->usri1_priv = p_block.Filling() ? PrivilegeOf(p_store, p_user.nRid) : 0;
    l_pRec->usri1_home_dir = p_block.Put(p_user.strHomeDir);
    l_pRec->usri1_comment = p_block.Put(p_user.strComment);
    l_pRec->usri1_flags = p_user.dwFlags;
    l_pRec->usri1_script_path = p_block.Put(p_user.strScript);
}

// Levels 2 and 4 share their fields up to the code page.
template <typename T>
void FillLevel2(T& p_rec, Block& p_block, SecurityStore& p_store, const UserRecord& p_user) {
    // Level 1 comes first and the rest is added through the wider struct, so each common field is
    // set in one place.
    FillLevel1(p_rec, p_block, p_store, p_user);
    auto* l_pRec = reinterpret_cast<USER_INFO_2*>(&p_rec);
    l_pRec->usri2_auth_flags = 0;
    l_pRec->usri2_full_name = p_block.Put(p_user.strFullName);
    // Nothing is kept for these three, and callers get empty strings instead of null pointers.
    l_pRec->usri2_usr_comment = p_block.Put(L"");
    l_pRec->usri2_parms = p_block.Put(L"");
    l_pRec->usri2_workstations = p_block.Put(L"");
    l_pRec->usri2_acct_expires = TIMEQ_FOREVER;
    l_pRec->usri2_max_storage = USER_MAXSTORAGE_UNLIMITED;
    // The hours of a week, 7 * 24.
    l_pRec->usri2_units_per_week = 168;
    // The text is two backslashes and a star, by which Windows means any logon server.
    l_pRec->usri2_logon_server = p_block.Put(L"\\\\*");
}

// Size of the fixed record of a level, or 0 for a level not supported, such as 3. NetUserGetInfo
// uses the 0 as its level check.
size_t RecordSize(DWORD p_dwLevel) {
    switch (p_dwLevel) {
    case 0:
        return sizeof(USER_INFO_0);
    case 1:
        return sizeof(USER_INFO_1);
    case 2:
        return sizeof(USER_INFO_2);
    case 4:
        return sizeof(USER_INFO_4);
    default:
        return 0;
    }
}

// Writes record number p_n and its strings into the block. NetUserEnum also calls it on a block of
// its own to learn how large one account's answer is.
void FillRecord(DWORD p_dwLevel, Block& p_block, size_t p_n, SecurityStore& p_store,
                const UserRecord& p_user) {
    switch (p_dwLevel) {
    case 0:
        p_block.Record<USER_INFO_0>(p_n).usri0_name = p_block.Put(p_user.strName);
        break;
    case 1:
        FillLevel1(p_block.Record<USER_INFO_1>(p_n), p_block, p_store, p_user);
        break;
    case 2:
        FillLevel2(p_block.Record<USER_INFO_2>(p_n), p_block, p_store, p_user);
        break;
    case 4: {
        auto& l_rec = p_block.Record<USER_INFO_4>(p_n);
        FillLevel2(l_rec, p_block, p_store, p_user);
        // The user's SID is the machine's SID with the RID appended. Its bytes lie in the block,
        // so they go when the block is freed.
        l_rec.usri4_user_sid =
            p_block.PutBytes(security::AppendRid(p_store.MachineSid(), p_user.nRid));
        l_rec.usri4_primary_group_id = DOMAIN_GROUP_RID_USERS;
        l_rec.usri4_profile = p_block.Put(L"");
        l_rec.usri4_home_dir_drive = p_block.Put(L"");
        l_rec.usri4_password_expired = p_user.bExpired ? 1 : 0;
        break;
    }
    }
}

// The records of the accounts in one block.
NET_API_STATUS AnswerUsers(DWORD p_dwLevel, SecurityStore& p_store,
                           const std::vector<UserRecord>& p_users, BYTE** p_ppBuffer) {
    *p_ppBuffer = nullptr;
    // An empty list is a success with a null buffer and no block to free.
    if (p_users.empty()) return NERR_Success;
    void* l_p = security::BuildBlock(RecordSize(p_dwLevel) * p_users.size(), [&](Block& p_block) {
        for (size_t l_n = 0; l_n < p_users.size(); ++l_n)
            FillRecord(p_dwLevel, p_block, l_n, p_store, p_users[l_n]);
    });
    if (!l_p) return ERROR_NOT_ENOUGH_MEMORY;
    *p_ppBuffer = static_cast<BYTE*>(l_p);
    return NERR_Success;
}

// The fields levels 1 and 4 set, checked before anything is written.
NET_API_STATUS ApplyLevel1(UserRecord& p_user, const USER_INFO_1& p_info, DWORD* p_pdwParmErr) {
    // Reports the field at fault if the caller wants to know it, and gives the error to return.
    auto l_bad = [&](DWORD p_nField) {
        if (p_pdwParmErr) *p_pdwParmErr = p_nField;
        return ERROR_INVALID_PARAMETER;
    };
    // The value is checked for range and then dropped: setting it does not change an account's
    // rights, because PrivilegeOf looks at the groups.
    if (p_info.usri1_priv > USER_PRIV_ADMIN) return l_bad(USER_PRIV_PARMNUM);
    if (!ValidFlags(p_info.usri1_flags)) return l_bad(USER_FLAGS_PARMNUM);
    if (Text(p_info.usri1_comment).size() > kMaxText) return l_bad(USER_COMMENT_PARMNUM);
    // A null password means that none was given, and the record keeps the hash it has. An empty
    // string is a real password and has to pass the rules.
    if (p_info.usri1_password)
        if (NET_API_STATUS l_n =
                CheckPassword(p_info.usri1_password, p_info.usri1_flags, p_pdwParmErr))
            return l_n;
    // Hashing waits until the checks are passed, so a refused request never alters the record's
    // hash.
    if (p_info.usri1_password && !security::HashPassword(p_info.usri1_password, p_user.strHash))
        return ERROR_NOT_ENOUGH_MEMORY;
    p_user.dwFlags = StoredFlags(p_info.usri1_flags);
    // A null string clears the field, so a caller that wants to keep the old text must send it
    // back.
    p_user.strHomeDir = Text(p_info.usri1_home_dir).substr(0, kMaxText);
    p_user.strComment = Text(p_info.usri1_comment);
    p_user.strScript = Text(p_info.usri1_script_path).substr(0, kMaxText);
    return NERR_Success;
}

} // namespace

// Lists accounts in portions limited by the EnumBatch setting and the preferred length. A caller
// repeats the call with the same resume handle, starting from 0, while it gets ERROR_MORE_DATA.
NET_API_STATUS NetUserEnum(const wchar_t* p_pszServer, DWORD p_dwLevel, DWORD p_dwFilter,
                           BYTE** p_ppBuffer, DWORD p_dwPrefMaxLen, DWORD* p_pdwEntriesRead,
                           DWORD* p_pdwTotalEntries, DWORD* p_pdwResumeHandle) {
    if (!p_ppBuffer || !p_pdwEntriesRead || !p_pdwTotalEntries) return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    *p_pdwEntriesRead = *p_pdwTotalEntries = 0;
    // Level 4 is not offered here although FillRecord knows it; NetUserGetInfo serves it.
    if (p_dwLevel > 2) return ERROR_INVALID_LEVEL;
    DWORD l_dwError = 0;
    auto l_pStore = security::StoreFor(p_pszServer, l_dwError);
    if (!l_pStore) return l_dwError;
    // Only normal accounts live here: other filters find none.
    if (p_dwFilter != 0 && p_dwFilter != FILTER_NORMAL_ACCOUNT) {
        if (p_pdwResumeHandle) *p_pdwResumeHandle = 0;
        return NERR_Success;
    }
    // Held to the end, so that the list, the measured sizes and the filled block all come from the
    // same state of the store.
    std::lock_guard<std::recursive_mutex> l_lock(l_pStore->Mutex());
    // The resume handle is the RID to go on from, so deletions in between skip nobody.
    auto l_users = security::ListUsers(*l_pStore, p_pdwResumeHandle ? *p_pdwResumeHandle : 0);
    // Counts the accounts from the resume handle on, so the total reported shrinks with each
    // portion.
    const size_t l_nAll = l_users.size();
    size_t l_nTake = l_nAll;
    const long l_nBatch = std::wcstol(security::Setting(L"EnumBatch", L"0").c_str(), nullptr, 10);
    // A setting of 0, a negative one or text that is no number sets no limit.
    if (l_nBatch > 0) l_nTake = std::min(l_nTake, size_t(l_nBatch));
    if (p_dwPrefMaxLen != MAX_PREFERRED_LENGTH) {
        // As many as fit the preferred size, one at least.
        size_t l_nBytes = 0, l_n = 0;
        for (; l_n < l_nTake; ++l_n) {
            // A block made just to be measured: FillRecord runs on it and Size() then gives the
            // record with its strings.
            Block l_block(RecordSize(p_dwLevel));
            FillRecord(p_dwLevel, l_block, 0, *l_pStore, l_users[l_n]);
            // With sizes 100, 120 and 90 and a preferred length of 230, the sum reaches 220 and
            // the third account would make 310, so two are taken. The test for l_n > 0 lets the
            // first through even if it alone is too large; without it a small length would never
            // get anywhere.
            if (l_n > 0 && l_nBytes + l_block.Size() > p_dwPrefMaxLen) break;
            l_nBytes += l_block.Size();
        }
        l_nTake = l_n;
    }
    const bool l_bMore = l_nTake < l_nAll;
    // Without a handle the caller could not fetch the rest, so a partial list is refused before
    // any block is built.
    if (l_bMore && !p_pdwResumeHandle) return ERROR_INVALID_PARAMETER;
    // Must run before the resize, which drops the account it reads. With RIDs 500, 501, 1000 and
    // 1001 and two taken, the handle becomes 1000; 0 says that the list is finished.
    if (p_pdwResumeHandle) *p_pdwResumeHandle = l_bMore ? l_users[l_nTake].nRid : 0;
    l_users.resize(l_nTake);
    if (NET_API_STATUS l_n = AnswerUsers(p_dwLevel, *l_pStore, l_users, p_ppBuffer)) return l_n;
    *p_pdwEntriesRead = static_cast<DWORD>(l_nTake);
    *p_pdwTotalEntries = static_cast<DWORD>(l_nAll);
    // ERROR_MORE_DATA comes with a filled buffer, which the caller must read and free as after a
    // success.
    return l_bMore ? ERROR_MORE_DATA : NERR_Success;
}

NET_API_STATUS NetUserGetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszUserName,
                              DWORD p_dwLevel, BYTE** p_ppBuffer) {
    if (!p_pszUserName || !p_ppBuffer) return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    if (!RecordSize(p_dwLevel)) return ERROR_INVALID_LEVEL;
    return security::ReadStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        UserRecord l_user;
        // The name is looked up inside ReadStore, and the found account goes to AnswerUsers as a
        // list of one.
        if (!security::FindUser(p_store, p_pszUserName, l_user)) return NERR_UserNotFound;
        return AnswerUsers(p_dwLevel, p_store, {l_user}, p_ppBuffer);
    });
}

// Loads the account, changes the copy and writes it back with UpdateUser. The name in the buffer
// is not read, so this call cannot rename an account.
NET_API_STATUS NetUserSetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszUserName,
                              DWORD p_dwLevel, BYTE* p_pBuffer, DWORD* p_pdwParmErr) {
    if (!p_pszUserName || !p_pBuffer) return ERROR_INVALID_PARAMETER;
    if (p_dwLevel != 1 && p_dwLevel != 4) return ERROR_INVALID_LEVEL;
    return security::ChangeStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        UserRecord l_user;
        if (!security::FindUser(p_store, p_pszUserName, l_user)) return NERR_UserNotFound;
        // Level 4 begins with the fields of level 1.
        if (NET_API_STATUS l_n =
                ApplyLevel1(l_user, *reinterpret_cast<const USER_INFO_1*>(p_pBuffer), p_pdwParmErr))
            return l_n;
        // The buffer may be read as the larger struct at this level alone. Of the fields beyond
        // level 1 just the full name and the expired mark are taken; the SID and the others are
        // ignored.
        if (p_dwLevel == 4) {
            const auto& l_info = *reinterpret_cast<const USER_INFO_4*>(p_pBuffer);
            l_user.strFullName = Text(l_info.usri4_full_name).substr(0, kMaxText);
            l_user.bExpired = l_info.usri4_password_expired != 0;
        }
        return security::UpdateUser(p_store, l_user);
    });
}

// Creates an account from a level 1 record and puts it into the Users group, both within one
// ChangeStore call.
NET_API_STATUS NetUserAdd(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE* p_pBuffer,
                          DWORD* p_pdwParmErr) {
    if (!p_pBuffer) return ERROR_INVALID_PARAMETER;
    if (p_dwLevel != 1) return ERROR_INVALID_LEVEL;
    const auto& l_info = *reinterpret_cast<const USER_INFO_1*>(p_pBuffer);
    return security::ChangeStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        const std::wstring l_strName = Text(l_info.usri1_name);
        if (!security::IsValidAccountName(l_strName, kMaxUserName)) {
            if (p_pdwParmErr) *p_pdwParmErr = USER_NAME_PARMNUM;
            return ERROR_INVALID_PARAMETER;
        }
        // Stricter than ApplyLevel1, which also lets guest and administrator pass: a new account
        // has to be asked for as a plain user.
        if (l_info.usri1_priv != USER_PRIV_USER) {
            if (p_pdwParmErr) *p_pdwParmErr = USER_PRIV_PARMNUM;
            return ERROR_INVALID_PARAMETER;
        }
        UserRecord l_user;
        // Users are looked up before other names, so that a clash between two users is not
        // reported as NERR_GroupExists.
        if (security::FindUser(p_store, l_strName, l_user)) return NERR_UserExists;
        if (security::NameTaken(p_store, l_strName)) return NERR_GroupExists;
        // Starts again from default values, because the record was already handed to FindUser.
        l_user = UserRecord();
        l_user.strName = l_strName;
        if (NET_API_STATUS l_n = ApplyLevel1(l_user, l_info, p_pdwParmErr)) return l_n;
        // ApplyLevel1 skips the password rules when the pointer is null, so the missing password
        // is judged here as an empty one. With a minimum of 8 it is too short, unless
        // UF_PASSWD_NOTREQD is set.
        if (!l_info.usri1_password)
            if (NET_API_STATUS l_n = CheckPassword(L"", l_info.usri1_flags, p_pdwParmErr))
                return l_n;
        if (DWORD l_dw = security::InsertUser(p_store, l_user)) return l_dw;
        // S-1-5-32-545 is the built-in Users group. The insert must come first, since the member's
        // SID is made from the new account's RID.
        return security::AddMember(p_store, L"S-1-5-32-545",
                                   security::UserSidText(p_store, l_user.nRid));
    });
}

NET_API_STATUS NetUserDel(const wchar_t* p_pszServer, const wchar_t* p_pszUserName) {
    if (!p_pszUserName) return ERROR_INVALID_PARAMETER;
    return security::ChangeStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        UserRecord l_user;
        if (!security::FindUser(p_store, p_pszUserName, l_user)) return NERR_UserNotFound;
        // The built-in administrator and guest accounts are known by RID, so renaming them would
        // not make them deletable.
        if (l_user.nRid == DOMAIN_USER_RID_ADMIN || l_user.nRid == DOMAIN_USER_RID_GUEST)
            return ERROR_SPECIAL_ACCOUNT;
        // Its memberships go; rights and descriptors that name its SID stay, as on Windows.
        auto& l_db = p_store.Db();
        // Memberships are keyed by SID text and accounts by RID, hence two statements. If this one
        // fails, the account row is not touched.
        if (DWORD l_dw = l_db.Prepare("DELETE FROM members WHERE member = ?")
                             .Bind(1, security::UserSidText(p_store, l_user.nRid))
                             .Run())
            return l_dw;
        return l_db.Prepare("DELETE FROM users WHERE rid = ?")
            .Bind(1, static_cast<std::int64_t>(l_user.nRid))
            .Run();
    });
}

NET_API_STATUS NetUserGetLocalGroups(const wchar_t* p_pszServer, const wchar_t* p_pszUserName,
                                     DWORD p_dwLevel, DWORD p_dwFlags, BYTE** p_ppBuffer,
                                     DWORD p_dwPrefMaxLen, DWORD* p_pdwEntriesRead,
                                     DWORD* p_pdwTotalEntries) {
    // LG_INCLUDE_INDIRECT is accepted but does not alter the answer; any other flag bit is
    // refused.
    if (!p_pszUserName || !p_ppBuffer || !p_pdwEntriesRead || !p_pdwTotalEntries ||
        (p_dwFlags & ~LG_INCLUDE_INDIRECT))
        return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    *p_pdwEntriesRead = *p_pdwTotalEntries = 0;
    if (p_dwLevel != 0) return ERROR_INVALID_LEVEL;
    return security::ReadStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        UserRecord l_user;
        if (!security::FindUser(p_store, p_pszUserName, l_user)) return NERR_UserNotFound;
        std::vector<std::wstring> l_names;
        for (const auto& l_strSid :
             security::GroupsOf(p_store, security::UserSidText(p_store, l_user.nRid))) {
            security::GroupRecord l_group;
            // A SID without a group record is left out, so the counts give the names found and not
            // the SIDs listed.
            if (security::FindGroupBySid(p_store, l_strSid, l_group))
                l_names.push_back(l_group.strName);
        }
        // An account in no group gets a success, a null buffer and counts of 0.
        if (l_names.empty()) return NERR_Success;
        // The array of name pointers and the names share one block, so a single NetApiBufferFree
        // releases both.
        void* l_p = security::BuildBlock(
            sizeof(LOCALGROUP_USERS_INFO_0) * l_names.size(), [&](Block& p_block) {
                for (size_t l_n = 0; l_n < l_names.size(); ++l_n)
                    p_block.Record<LOCALGROUP_USERS_INFO_0>(l_n).lgrui0_name =
                        p_block.Put(l_names[l_n]);
            });
        if (!l_p) return ERROR_NOT_ENOUGH_MEMORY;
        *p_ppBuffer = static_cast<BYTE*>(l_p);
        *p_pdwEntriesRead = *p_pdwTotalEntries = static_cast<DWORD>(l_names.size());
        return NERR_Success;
    });
}

} // namespace win
