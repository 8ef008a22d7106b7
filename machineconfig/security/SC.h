#pragma once
// Putting one item of the security settings into effect on this PC: a share with its
// permissions, the access rights of a file tree or a key tree, an account right granted or
// revoked, a local account with its groups, a local group. Free functions without state,
// called one at a time by the thread that applies the settings; none throws. Each logs its
// arguments and failures (never a password) and answers whether it succeeded.
//
// Access texts are the entries of a DACL in the descriptor string format, each in parentheses,
// without "D:"; an account between dollar signs ("$Operator$") stands for that account's SID
// on the PC at hand. An account that cannot be found fails the item and the object keeps its
// descriptor: dropping the entry would widen a denial, or lock everyone out.

#include "win/core/Types.h"
#include "win/security/Lsa.h"

#include <optional>
#include <string>

namespace SC {

// "D:" and the entries with their accounts resolved; empty (and logged) when an account cannot
// be found, the text holds no entry or a NUL character, so that nothing is applied.
std::wstring ResolveSddlAccounts(const std::wstring& p_strAccess);

// Defines the share anew (a disk share of the folder at p_strPath). When the new definition is
// refused, the share as it was is put back.
bool SetShare(const std::wstring& p_strPath, const std::wstring& p_strShareName,
              const std::wstring& p_strRemark, int p_nMaxUses, const std::wstring& p_strAccess);
// Gives the path (a drive root too) and everything below it the DACL, the text resolved once.
// Host links (reparse points) are not entered, so a loop ends. False when the path's own
// security or any entry's below could not be set; the failures are counted in the log.
bool SetFileAccess(const std::wstring& p_strPath, const std::wstring& p_strAccess);
// The same for a key path ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), which must name a key below
// its root. Keys are opened, never created, and closed after.
bool SetRegistryAccess(const std::wstring& p_strKeyPath, const std::wstring& p_strAccess);

// Grants (or revokes) the account right to each account of the list. False for an empty list,
// a right's name too long for an LSA string, a policy that cannot be opened, an account that
// cannot be found or a grant that fails.
bool AddPrivelege(const std::wstring& p_strRight, const std::wstring& p_strAccounts, bool p_bGrant);
// The local policy with all access, or null (logged).
win::LSA_HANDLE OpenPolicy();
void InitLsaString(win::LSA_UNICODE_STRING* p_pLsaString, const wchar_t* p_pszText);

// Makes the account, or updates an existing one in place (password, flags, comment), and adds
// it to every group of the list. No password (nullopt) leaves an existing one as it is; a new
// account gets the empty one. Failures are shown to the user (answered by default when
// unattended). The password-expired text is logged, not applied.
bool AddUser(const std::wstring& p_strName, const std::optional<std::wstring>& p_password,
             const std::wstring& p_strFlags, const std::wstring& p_strGroups,
             const std::wstring& p_strComment, const std::wstring& p_strPasswordExpired);
// Makes the group when it is missing; an existing one keeps its SID and members and takes the
// comment. Server empty: this computer.
bool CreateGroup(const std::wstring& p_strGroup, const std::wstring& p_strServer,
                 const std::wstring& p_strComment);
// The account flags of a list of their names ("UF_ACCOUNTDISABLE;UF_DONT_EXPIRE_PASSWD"),
// matched with case; other names are ignored.
win::DWORD TextToFlags(const std::wstring& p_strFlags);
// The names of the set flags: "UF_SCRIPT", then each other one with a ";" before it (a text
// without UF_SCRIPT starts with ";").
std::wstring FlagsToText(win::DWORD p_dwFlags);

} // namespace SC
