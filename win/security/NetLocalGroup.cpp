/*
 * Manages local groups and their members through level-numbered structures supplied or received by
 * the caller. Arguments and levels are checked first; then the work runs as a lambda inside
 * ReadStore or ChangeStore, which provide the server check, the lock and, for changes, the
 * administrator test and the transaction. A lambda that returns a nonzero code therefore cancels
 * its change. Answers are packed into one block, with the records in front and their texts or SIDs
 * placed by the same Block.
 */
#include "win/core/Errors.h"
#include "win/security/Accounts.h"
#include "win/security/Block.h"
#include "win/security/NetCommon.h"
#include "win/security/NetUser.h"

#include <algorithm>

namespace win {

namespace {

using security::Block;
using security::GroupRecord;
using security::SecurityStore;

constexpr size_t kMaxGroupName = 256;
constexpr size_t kMaxComment = 256;

// A null text from the caller counts as an empty one, so a missing comment is stored as empty and
// a missing name goes on to the ordinary name checks.
std::wstring Text(const wchar_t* p_psz) {
    return p_psz ? p_psz : L"";
}

template <typename Fill>
NET_API_STATUS AnswerBlock(size_t p_nFixed, size_t p_nCount, BYTE** p_ppBuffer, Fill p_fill) {
    *p_ppBuffer = nullptr;
    // An empty list is a success with a null buffer, so callers must go by the entry count before
    // they touch the buffer.
    if (!p_nCount) return NERR_Success;
    // p_nFixed is the size of one record: 3 groups at level 0 reserve three LOCALGROUP_INFO_0 in
    // front. p_fill must write exactly p_nCount records, or it leaves that reserved part.
    void* l_p = security::BuildBlock(p_nFixed * p_nCount, p_fill);
    if (!l_p) return ERROR_NOT_ENOUGH_MEMORY;
    *p_ppBuffer = static_cast<BYTE*>(l_p);
    return NERR_Success;
}

NET_API_STATUS AnswerGroups(DWORD p_dwLevel, const std::vector<GroupRecord>& p_groups,
                            BYTE** p_ppBuffer) {
    // Anything but 0 is answered as level 1, so callers must refuse higher levels beforehand.
    if (p_dwLevel == 0)
        return AnswerBlock(sizeof(LOCALGROUP_INFO_0), p_groups.size(), p_ppBuffer,
                           [&](Block& p_block) {
                               for (size_t l_n = 0; l_n < p_groups.size(); ++l_n)
                                   p_block.Record<LOCALGROUP_INFO_0>(l_n).lgrpi0_name =
                                       p_block.Put(p_groups[l_n].strName);
                           });
    return AnswerBlock(sizeof(LOCALGROUP_INFO_1), p_groups.size(), p_ppBuffer, [&](Block& p_block) {
        for (size_t l_n = 0; l_n < p_groups.size(); ++l_n) {
            auto& l_rec = p_block.Record<LOCALGROUP_INFO_1>(l_n);
            l_rec.lgrpi1_name = p_block.Put(p_groups[l_n].strName);
            l_rec.lgrpi1_comment = p_block.Put(p_groups[l_n].strComment);
        }
    });
}

// A member as the caller names it, resolved to an account of this computer.
NET_API_STATUS ResolveMember(SecurityStore& p_store, DWORD p_dwLevel, const BYTE* p_pBuffer,
                             DWORD p_n, security::AccountRef& p_out) {
    // The buffer is an array of the level's structure, and p_n indexes it by that structure's
    // size. Levels other than 0 are read as level 3, which holds because NetLocalGroupAddMembers
    // lets only 0 and 3 through.
    if (p_dwLevel == 0) {
        security::SidBytes l_sid;
        const auto& l_info = reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_0*>(p_pBuffer)[p_n];
        // A malformed SID is a bad parameter, while a well-formed one that matches no account is a
        // missing member.
        if (!security::ReadSid(l_info.lgrmi0_sid, l_sid)) return ERROR_INVALID_PARAMETER;
        if (!security::ResolveSid(p_store, l_sid, p_out)) return ERROR_NO_SUCH_MEMBER;
    } else {
        const auto& l_info = reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_3*>(p_pBuffer)[p_n];
        if (!security::ResolveName(p_store, Text(l_info.lgrmi3_domainandname), p_out))
            return ERROR_NO_SUCH_MEMBER;
    }
    // Local groups hold users and well-known groups, never other local groups.
    if (p_out.use == SidTypeAlias) return ERROR_INVALID_MEMBER;
    return NERR_Success;
}

} // namespace

NET_API_STATUS NetLocalGroupAdd(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE* p_pBuffer,
                                DWORD* p_pdwParmErr) {
    if (!p_pBuffer) return ERROR_INVALID_PARAMETER;
    if (p_dwLevel > 1) return ERROR_INVALID_LEVEL;
    GroupRecord l_group;
    // Level 1 begins with the name of level 0.
    l_group.strName = Text(reinterpret_cast<const LOCALGROUP_INFO_0*>(p_pBuffer)->lgrpi0_name);
    if (p_dwLevel == 1)
        l_group.strComment =
            Text(reinterpret_cast<const LOCALGROUP_INFO_1*>(p_pBuffer)->lgrpi1_comment);
    // The name and comment are checked inside the lambda, after the administrator test: a caller
    // without the right gets ERROR_ACCESS_DENIED even when the name is bad too.
    return security::ChangeStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        if (!security::IsValidAccountName(l_group.strName, kMaxGroupName)) {
            // The caller learns which field was refused through this number. It is written only
            // for the two field checks, so it means nothing after other errors.
            if (p_pdwParmErr) *p_pdwParmErr = LOCALGROUP_NAME_PARMNUM;
            return ERROR_INVALID_PARAMETER;
        }
        if (l_group.strComment.size() > kMaxComment) {
            if (p_pdwParmErr) *p_pdwParmErr = LOCALGROUP_COMMENT_PARMNUM;
            return ERROR_INVALID_PARAMETER;
        }
        GroupRecord l_existing;
        security::UserRecord l_user;
        // Groups and users share one set of names, so both are searched before the insert. The
        // group is tried first, which settles the code if both should match.
        if (security::FindGroup(p_store, l_group.strName, l_existing)) return ERROR_ALIAS_EXISTS;
        if (security::FindUser(p_store, l_group.strName, l_user)) return NERR_UserExists;
        return security::InsertGroup(p_store, l_group);
    });
}

NET_API_STATUS NetLocalGroupDel(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName) {
    if (!p_pszGroupName) return ERROR_INVALID_PARAMETER;
    return security::ChangeStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        GroupRecord l_group;
        if (!security::FindGroup(p_store, p_pszGroupName, l_group)) return NERR_GroupNotFound;
        // Built-in groups cannot be deleted. The flag comes from the stored record, so the
        // caller's spelling of the name does not matter.
        if (l_group.bBuiltin) return ERROR_SPECIAL_ACCOUNT;
        return p_store.Db()
            .Prepare("DELETE FROM groups WHERE sid = ?")
            .Bind(1, l_group.strSid)
            .Run();
    });
}

NET_API_STATUS NetLocalGroupAddMembers(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName,
                                       DWORD p_dwLevel, BYTE* p_pBuffer, DWORD p_dwTotalEntries) {
    // A null buffer is allowed when there are no entries. Such a call still needs an existing
    // group and an administrator, and then succeeds without adding anything.
    if (!p_pszGroupName || (!p_pBuffer && p_dwTotalEntries)) return ERROR_INVALID_PARAMETER;
    if (p_dwLevel != 0 && p_dwLevel != 3) return ERROR_INVALID_LEVEL;
    return security::ChangeStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        GroupRecord l_group;
        if (!security::FindGroup(p_store, p_pszGroupName, l_group)) return NERR_GroupNotFound;
        // The present members are read once, before the loop; accounts accepted during this call
        // are tracked in l_new instead.
        const auto l_members = security::MembersOf(p_store, l_group.strSid);
        std::vector<std::wstring> l_new;
        for (DWORD l_n = 0; l_n < p_dwTotalEntries; ++l_n) {
            security::AccountRef l_ref;
            if (NET_API_STATUS l_nCode = ResolveMember(p_store, p_dwLevel, p_pBuffer, l_n, l_ref))
                return l_nCode;
            const std::wstring l_strSid = security::SidToText(l_ref.sid);
            // Comparison is by SID text, so two spellings of one account count as the same member.
            // If the group holds A and the request is B, C, B, the third entry is found in l_new
            // and the call fails with ERROR_MEMBER_IN_ALIAS.
            if (std::find(l_members.begin(), l_members.end(), l_strSid) != l_members.end() ||
                std::find(l_new.begin(), l_new.end(), l_strSid) != l_new.end())
                return ERROR_MEMBER_IN_ALIAS;
            l_new.push_back(l_strSid);
        }
        // Inserting starts only after the whole request has passed. Should an insert fail midway,
        // the nonzero code keeps ChangeStore from committing the earlier ones.
        for (const auto& l_strSid : l_new)
            if (DWORD l_dw = security::AddMember(p_store, l_group.strSid, l_strSid)) return l_dw;
        return DWORD(NERR_Success);
    });
}

NET_API_STATUS NetLocalGroupEnum(const wchar_t* p_pszServer, DWORD p_dwLevel, BYTE** p_ppBuffer,
                                 DWORD, DWORD* p_pdwEntriesRead, DWORD* p_pdwTotalEntries,
                                 DWORD_PTR* p_pResumeHandle) {
    if (!p_ppBuffer || !p_pdwEntriesRead || !p_pdwTotalEntries) return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    *p_pdwEntriesRead = *p_pdwTotalEntries = 0;
    if (p_dwLevel > 1) return ERROR_INVALID_LEVEL;
    // Everything is returned in one call and the preferred length is ignored, so there is nothing
    // to resume and the handle is reset to 0.
    if (p_pResumeHandle) *p_pResumeHandle = 0;
    return security::ReadStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        const auto l_groups = security::ListGroups(p_store);
        // The counts are set only after the block exists; on failure they keep the zeros written
        // above, in step with the null buffer.
        if (NET_API_STATUS l_n = AnswerGroups(p_dwLevel, l_groups, p_ppBuffer)) return l_n;
        *p_pdwEntriesRead = *p_pdwTotalEntries = static_cast<DWORD>(l_groups.size());
        return DWORD(NERR_Success);
    });
}

NET_API_STATUS NetLocalGroupGetMembers(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName,
                                       DWORD p_dwLevel, BYTE** p_ppBuffer, DWORD,
                                       DWORD* p_pdwEntriesRead, DWORD* p_pdwTotalEntries,
                                       DWORD_PTR* p_pResumeHandle) {
    if (!p_pszGroupName || !p_ppBuffer || !p_pdwEntriesRead || !p_pdwTotalEntries)
        return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    *p_pdwEntriesRead = *p_pdwTotalEntries = 0;
    if (p_dwLevel != 0 && p_dwLevel != 3) return ERROR_INVALID_LEVEL;
    if (p_pResumeHandle) *p_pResumeHandle = 0;
    return security::ReadStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        GroupRecord l_group;
        if (!security::FindGroup(p_store, p_pszGroupName, l_group)) return NERR_GroupNotFound;
        std::vector<std::pair<security::SidBytes, std::wstring>> l_members; // SID, "DOMAIN\name"
        for (const auto& l_strSid : security::MembersOf(p_store, l_group.strSid)) {
            security::AccountRef l_ref;
            security::TextToSid(l_strSid, l_ref.sid);
            // The SID text is the fallback name, so a member whose account no longer resolves is
            // still listed. A resolved one gets domain and name, as in "NT AUTHORITY\INTERACTIVE",
            // or the bare name when its domain is empty.
            std::wstring l_strName = l_strSid;
            if (security::ResolveSid(p_store, l_ref.sid, l_ref))
                l_strName = l_ref.strDomain.empty() ? l_ref.strName
                                                    : l_ref.strDomain + L"\\" + l_ref.strName;
            l_members.emplace_back(l_ref.sid, l_strName);
        }
        NET_API_STATUS l_nCode = 0;
        // Both levels are built from the same collected list, so they agree in order and count;
        // level 0 copies the SID bytes and level 3 the name.
        if (p_dwLevel == 0)
            l_nCode =
                AnswerBlock(sizeof(LOCALGROUP_MEMBERS_INFO_0), l_members.size(), p_ppBuffer,
                            [&](Block& p_block) {
                                for (size_t l_n = 0; l_n < l_members.size(); ++l_n)
                                    p_block.Record<LOCALGROUP_MEMBERS_INFO_0>(l_n).lgrmi0_sid =
                                        p_block.PutBytes(l_members[l_n].first);
                            });
        else
            l_nCode = AnswerBlock(
                sizeof(LOCALGROUP_MEMBERS_INFO_3), l_members.size(), p_ppBuffer,
                [&](Block& p_block) {
                    for (size_t l_n = 0; l_n < l_members.size(); ++l_n)
                        p_block.Record<LOCALGROUP_MEMBERS_INFO_3>(l_n).lgrmi3_domainandname =
                            p_block.Put(l_members[l_n].second);
                });
        if (l_nCode) return l_nCode;
        *p_pdwEntriesRead = *p_pdwTotalEntries = static_cast<DWORD>(l_members.size());
        return DWORD(NERR_Success);
    });
}

NET_API_STATUS NetLocalGroupGetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName,
                                    DWORD p_dwLevel, BYTE** p_ppBuffer) {
    if (!p_pszGroupName || !p_ppBuffer) return ERROR_INVALID_PARAMETER;
    *p_ppBuffer = nullptr;
    if (p_dwLevel > 1) return ERROR_INVALID_LEVEL;
    return security::ReadStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        GroupRecord l_group;
        if (!security::FindGroup(p_store, p_pszGroupName, l_group)) return NERR_GroupNotFound;
        // One group goes out as a list of one, so the record layout is the same as in the
        // enumeration. The temporary list lives until the call returns, by which time its texts
        // are in the block.
        return AnswerGroups(p_dwLevel, {l_group}, p_ppBuffer);
    });
}

NET_API_STATUS NetLocalGroupSetInfo(const wchar_t* p_pszServer, const wchar_t* p_pszGroupName,
                                    DWORD p_dwLevel, BYTE* p_pBuffer, DWORD* p_pdwParmErr) {
    if (!p_pszGroupName || !p_pBuffer) return ERROR_INVALID_PARAMETER;
    // Level 1 also carries a name, but only its comment is read, so this call cannot rename a
    // group. Level 1002 carries the comment alone.
    if (p_dwLevel != 1 && p_dwLevel != 1002) return ERROR_INVALID_LEVEL;
    const std::wstring l_strComment =
        Text(p_dwLevel == 1
                 ? reinterpret_cast<const LOCALGROUP_INFO_1*>(p_pBuffer)->lgrpi1_comment
                 : reinterpret_cast<const LOCALGROUP_INFO_1002*>(p_pBuffer)->lgrpi1002_comment);
    // Exactly 256 characters are accepted and 257 refused. The test comes before the store is
    // opened, so an overlong comment is reported even to a caller who is no administrator.
    if (l_strComment.size() > kMaxComment) {
        if (p_pdwParmErr) *p_pdwParmErr = LOCALGROUP_COMMENT_PARMNUM;
        return ERROR_INVALID_PARAMETER;
    }
    return security::ChangeStore(p_pszServer, [&](SecurityStore& p_store) -> DWORD {
        GroupRecord l_group;
        if (!security::FindGroup(p_store, p_pszGroupName, l_group)) return NERR_GroupNotFound;
        // A null comment arrives here as empty text and clears the stored one. The row is chosen
        // by the SID just found, not by the name the caller typed.
        return p_store.Db()
            .Prepare("UPDATE groups SET comment = ? WHERE sid = ?")
            .Bind(1, l_strComment)
            .Bind(2, l_group.strSid)
            .Run();
    });
}

} // namespace win
