// Local accounts and groups, and the account flags by name.

#include "machineconfig/security/SC.h"

#include "foundation/error/QVErrorInteractive.h"
#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/util/QVStringlist.h"
#include "win/core/Errors.h"
#include "win/security/NetUser.h"
#include "win/ui/MessageBox.h"

#include <memory>

namespace {

// One row of the table that TextToFlags and FlagsToText both read, so the two directions know the
// same names.
struct FlagName {
    const wchar_t* pszName;
    win::DWORD dwFlag;
};

// The account flags a settings file names, in the order their text lists them; the others
// (the account type) stay as they are.
constexpr FlagName kFlags[] = {
    {L"UF_SCRIPT", win::UF_SCRIPT},
    {L"UF_ACCOUNTDISABLE", win::UF_ACCOUNTDISABLE},
    {L"UF_HOMEDIR_REQUIRED", win::UF_HOMEDIR_REQUIRED},
    {L"UF_PASSWD_NOTREQD", win::UF_PASSWD_NOTREQD},
    {L"UF_PASSWD_CANT_CHANGE", win::UF_PASSWD_CANT_CHANGE},
    {L"UF_LOCKOUT", win::UF_LOCKOUT},
    {L"UF_DONT_EXPIRE_PASSWD", win::UF_DONT_EXPIRE_PASSWD},
    {L"UF_ENCRYPTED_TEXT_PASSWORD_ALLOWED", win::UF_ENCRYPTED_TEXT_PASSWORD_ALLOWED},
    {L"UF_NOT_DELEGATED", win::UF_NOT_DELEGATED},
};

// Joins the flags of the table at compile time, so a row added to kFlags enters the mask without
// another edit.
constexpr win::DWORD NamedFlags() {
    win::DWORD l_dwFlags = 0;
    for (const auto& l_flag : kFlags) l_dwFlags |= l_flag.dwFlag;
    return l_dwFlags;
}
// The bits a settings file decides. UpdateUser clears exactly these before it sets the new ones.
constexpr win::DWORD kNamedFlags = NamedFlags();

std::wstring AccountErrorText(win::NET_API_STATUS p_nCode, win::DWORD p_dwParmErr,
                              const std::wstring& p_strPosition) {
    switch (p_nCode) {
    case win::ERROR_ACCESS_DENIED:
        return L"ERROR_ACCESS_DENIED";
    case win::NERR_GroupExists:
        return L"NERR_GroupExists";
    case win::NERR_NotPrimary:
        return L"NERR_NotPrimary";
    case win::NERR_PasswordTooShort:
        return L"NERR_PasswordTooShort";
    case win::NERR_InvalidComputer:
        return L"NERR_InvalidComputer";
    default:
        // The parameter index has a meaning only with ERROR_INVALID_PARAMETER; when it is zero,
        // the text falls back to the unknown error with its position.
        if (p_nCode == win::ERROR_INVALID_PARAMETER && p_dwParmErr) return L"Parameter Error";
        return L"Unknown Error! " + p_strPosition;
    }
}

// The caller appends the user's name, so only the group is named here.
std::wstring MemberErrorText(win::NET_API_STATUS p_nCode, const std::wstring& p_strGroup,
                             const std::wstring& p_strPosition) {
    switch (p_nCode) {
    case win::NERR_GroupNotFound:
        return L"NERR_GroupNotFound: " + p_strGroup;
    case win::ERROR_ACCESS_DENIED:
        return L"ERROR_ACCESS_DENIED";
    case win::ERROR_NO_SUCH_MEMBER:
        return L"ERROR_NO_SUCH_MEMBER";
    case win::ERROR_INVALID_MEMBER:
        return L"ERROR_INVALID_MEMBER";
    default:
        return L"Unknown Error! " + p_strPosition;
    }
}

void ShowError(const std::wstring& p_strMessage) {
    QVErrorInteractive(p_strMessage, win::MB_OK).Show();
}

// An existing account takes what the file says of it: the flags, the comment and, when the
// file has one, the password; everything else stays.
win::NET_API_STATUS UpdateUser(const std::wstring& p_strName,
                               const std::optional<std::wstring>& p_password, win::DWORD p_dwFlags,
                               const std::wstring& p_strComment, win::DWORD* p_pdwParmErr) {
    win::BYTE* l_p = nullptr;
    win::NET_API_STATUS l_nCode = win::NetUserGetInfo(nullptr, p_strName.c_str(), 4, &l_p);
    // The query allocates the block; this owner frees it on each way out, the early return
    // included.
    std::unique_ptr<win::BYTE, decltype(&win::NetApiBufferFree)> l_info(l_p,
                                                                        &win::NetApiBufferFree);
    if (l_nCode != win::NERR_Success) return l_nCode;
    // The block is edited in place and written back whole, so the fields not touched below return
    // with the values just read.
    auto* l_pInfo = reinterpret_cast<win::USER_INFO_4*>(l_p);
    // Null leaves the current password alone, while an empty string would ask for an empty
    // password. The texts set here belong to the caller and are not freed with the block.
    l_pInfo->usri4_password = p_password ? const_cast<wchar_t*>(p_password->c_str()) : nullptr;
    // An account with 0x202 (normal account, disabled) and a file that names only
    // UF_DONT_EXPIRE_PASSWD (0x10000) gives 0x10200: the account type stays, and the account is
    // enabled again because the file does not list UF_ACCOUNTDISABLE.
    l_pInfo->usri4_flags = (l_pInfo->usri4_flags & ~kNamedFlags) | p_dwFlags;
    l_pInfo->usri4_comment = const_cast<wchar_t*>(p_strComment.c_str());
    return win::NetUserSetInfo(nullptr, p_strName.c_str(), 4, l_p, p_pdwParmErr);
}

} // namespace

// "UF_SCRIPT;UF_LOCKOUT" gives 0x1 | 0x10 = 0x11. A name listed twice changes nothing, and an
// empty text gives 0, with which UpdateUser clears all named flags.
win::DWORD SC::TextToFlags(const std::wstring& p_strFlags) {
    QVStringlist l_names;
    l_names.Split(p_strFlags);
    win::DWORD l_dwFlags = 0;
    for (const auto& l_strName : l_names)
        for (const auto& l_flag : kFlags)
            if (l_strName == l_flag.pszName) l_dwFlags |= l_flag.dwFlag;
    return l_dwFlags;
}

// 0x3 gives "UF_SCRIPT;UF_ACCOUNTDISABLE" and 0x2 gives ";UF_ACCOUNTDISABLE". Bits outside the
// table are left out, so the text does not carry the account type.
std::wstring SC::FlagsToText(win::DWORD p_dwFlags) {
    std::wstring l_str;
    for (const auto& l_flag : kFlags)
        if (p_dwFlags & l_flag.dwFlag) {
            // This relies on UF_SCRIPT being the first row of kFlags; further down, its name would
            // run into the one before it.
            if (l_flag.dwFlag != win::UF_SCRIPT) l_str += L';';
            l_str += l_flag.pszName;
        }
    return l_str;
}

bool SC::AddUser(const std::wstring& p_strName, const std::optional<std::wstring>& p_password,
                 const std::wstring& p_strFlags, const std::wstring& p_strGroups,
                 const std::wstring& p_strComment, const std::wstring& p_strPasswordExpired) {
    const std::wstring& p_strUserName = p_strName;
    QV_LOG_VALUE(3, p_strUserName);
    QV_LOG_VALUE(3, p_strGroups);
    QV_LOG_VALUE(3, p_strFlags);
    QV_LOG_VALUE(3, p_strComment);
    QV_LOG_VALUE(3, p_strPasswordExpired);
    if (p_strName.empty()) {
        QV_LOG_ERROR(L"Username is empty!");
        return false;
    }
    const win::DWORD l_dwFlags = TextToFlags(p_strFlags);
    win::USER_INFO_1 l_info = {};
    l_info.usri1_name = const_cast<wchar_t*>(p_strName.c_str());
    l_info.usri1_password = p_password ? const_cast<wchar_t*>(p_password->c_str()) : nullptr;
    // NetUserAdd accepts no other privilege level; further rights come from the groups below.
    l_info.usri1_priv = win::USER_PRIV_USER;
    l_info.usri1_home_dir = const_cast<wchar_t*>(L"");
    l_info.usri1_comment = const_cast<wchar_t*>(p_strComment.c_str());
    l_info.usri1_flags = l_dwFlags;
    l_info.usri1_script_path = const_cast<wchar_t*>(L"");
    win::DWORD l_dwParmErr = 0;
    win::NET_API_STATUS l_nCode =
        win::NetUserAdd(nullptr, 1, reinterpret_cast<win::BYTE*>(&l_info), &l_dwParmErr);
    // The add itself tells whether the account exists, so nothing can change between a separate
    // query and the add. An existing account is updated in place and keeps its SID.
    if (l_nCode == win::NERR_UserExists)
        l_nCode = UpdateUser(p_strName, p_password, l_dwFlags, p_strComment, &l_dwParmErr);
    // Covers the add and the update alike. After a failure no group is touched.
    if (l_nCode != win::NERR_Success) {
        ShowError(L"User:" + p_strName + L"\r\n" +
                  AccountErrorText(l_nCode, l_dwParmErr, QV_LOG_POSITION()));
        return false;
    }
    QVStringlist l_groups;
    l_groups.Split(p_strGroups);
    bool l_bResult = true;
    // A group that fails is shown and the loop goes on, so the user still enters the remaining
    // ones. Memberships outside the list are not removed.
    for (const auto& l_strGroup : l_groups) {
        // Level 3 identifies the member by name, so no SID has to be looked up first.
        win::LOCALGROUP_MEMBERS_INFO_3 l_member = {const_cast<wchar_t*>(p_strName.c_str())};
        const win::NET_API_STATUS l_nAdd = win::NetLocalGroupAddMembers(
            nullptr, l_strGroup.c_str(), 3, reinterpret_cast<win::BYTE*>(&l_member), 1);
        // Being a member already is the wanted state, so applying the same settings twice
        // succeeds.
        if (l_nAdd == win::NERR_Success || l_nAdd == win::ERROR_MEMBER_IN_ALIAS) continue;
        l_bResult = false;
        ShowError(MemberErrorText(l_nAdd, l_strGroup, QV_LOG_POSITION()) + L"\r\nUsername: " +
                  p_strName);
    }
    return l_bResult;
}

bool SC::CreateGroup(const std::wstring& p_strGroup, const std::wstring& p_strServer,
                     const std::wstring& p_strComment) {
    QV_LOG_VALUE(3, p_strGroup);
    const wchar_t* l_pszServer = p_strServer.empty() ? nullptr : p_strServer.c_str();
    win::LOCALGROUP_INFO_1 l_info = {const_cast<wchar_t*>(p_strGroup.c_str()),
                                     const_cast<wchar_t*>(p_strComment.c_str())};
    win::DWORD l_dwParmErr = 0;
    win::NET_API_STATUS l_nCode =
        win::NetLocalGroupAdd(l_pszServer, 1, reinterpret_cast<win::BYTE*>(&l_info), &l_dwParmErr);
    // Made again, the group would get a new SID, orphaning every descriptor that names it.
    if (l_nCode == win::ERROR_ALIAS_EXISTS) {
        // Level 1002 carries the comment alone, so nothing else of the existing group is written.
        win::LOCALGROUP_INFO_1002 l_comment = {const_cast<wchar_t*>(p_strComment.c_str())};
        l_nCode = win::NetLocalGroupSetInfo(l_pszServer, p_strGroup.c_str(), 1002,
                                            reinterpret_cast<win::BYTE*>(&l_comment), &l_dwParmErr);
    }
    // Holds the result of the last call made: the add, or the comment update of an existing group.
    if (l_nCode != win::NERR_Success) {
        QVErrorInternal(L"Create Group Fehler: " + std::to_wstring(l_nCode),
                        static_cast<int>(l_nCode));
        return false;
    }
    return true;
}
