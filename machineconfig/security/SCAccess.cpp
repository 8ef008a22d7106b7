// The access rights of shares, file trees and key trees.

#include "machineconfig/security/SC.h"
#include "machineconfig/security/SCSid.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/KeyNameToHkey.h"
#include "foundation/util/Paths.h"
#include "foundation/util/PumpMessages.h"
#include "foundation/util/QVStringlist.h"
#include "foundation/util/SystemUtil.h"
#include "foundation/util/TextMatch.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/core/Memory.h"
#include "win/fs/Find.h"
#include "win/security/FileSecurity.h"
#include "win/security/NetShare.h"
#include "win/security/Sddl.h"

#include <cwctype>
#include <memory>
#include <vector>

namespace {

// A self-relative descriptor of the conversion calls, freed with the object.
struct Descriptor {
    // Stays null until a conversion succeeds, and LocalFree accepts null, so an early return needs
    // no check. A copy of the object would free the same block twice: pass it by reference.
    win::PSECURITY_DESCRIPTOR p = nullptr;
    ~Descriptor() { win::LocalFree(p); }
};

// The access text resolved and converted once for a whole item; false (logged at the caller's
// position) when it cannot be.
bool ConvertAccess(const std::wstring& p_strPosition, const std::wstring& p_strAccess,
                   Descriptor& p_out) {
    // An empty result means the text was refused, and the reason is already in the log.
    const std::wstring l_strDacl = SC::ResolveSddlAccounts(p_strAccess);
    if (l_strDacl.empty()) return false;
    bool l_bConversionSuccessful =
        win::ConvertStringSecurityDescriptorToSecurityDescriptor(
            l_strDacl.c_str(), win::SDDL_REVISION_1, &p_out.p, nullptr) != win::FALSE;
    const win::DWORD l_dwError = win::GetLastError(); // before a log line's write resets it
    if (dbg::IsLogged(3))
        dbg::LogValue(p_strPosition, 3, L"l_bConversionSuccessful", l_bConversionSuccessful);
    if (!l_bConversionSuccessful)
        dbg::LogError(p_strPosition,
                      L"ConvertStringSecurityDescriptorToSecurityDescriptor error! (rc=" +
                          FormatSystemError(l_dwError) + L")\n");
    return l_bConversionSuccessful;
}

// An empty text counts as blank too.
bool IsBlank(const std::wstring& p_str) {
    for (wchar_t l_c : p_str)
        if (!std::iswspace(l_c)) return false;
    return true;
}

// A drive root already ends in a backslash: "C:\" and "a" give "C:\a", while "C:\x" and "a" give
// "C:\x\a".
std::wstring Child(const std::wstring& p_strFolder, const std::wstring& p_strName) {
    if (!p_strFolder.empty() && p_strFolder.back() == L'\\') return p_strFolder + p_strName;
    return p_strFolder + L"\\" + p_strName;
}

// What a tree walk found, for the item's result and its log line.
struct Walk {
    // Anything above zero makes the whole item answer false.
    unsigned nFailed = 0;
    // Reported in the log, but no reason for the item to fail.
    unsigned nSkippedLinks = 0;
};

// Sets the DACL on the path itself, then on its entries, depth first. A refusal is counted and the
// walk goes on, so one file that cannot be changed does not leave the rest of the tree untouched.
void SetTree(const std::wstring& p_strPath, bool p_bDirectory, win::PSECURITY_DESCRIPTOR p_pSd,
             Walk& p_walk) {
    // The flag limits the call to the DACL; the owner, the group and the audit entries stay as
    // they are.
    if (!win::SetFileSecurity(p_strPath.c_str(), win::DACL_SECURITY_INFORMATION, p_pSd)) {
        ++p_walk.nFailed;
        QV_LOG_ERROR(L"SetFileSecurity " + p_strPath + L": " +
                     FormatSystemError(win::GetLastError()));
    }
    if (!p_bDirectory) return;
    // Windows stay alive while a large tree is walked: once per folder.
    PumpWaitingMessages();
    win::WIN32_FIND_DATAW l_data;
    win::HANDLE l_hFind = win::FindFirstFile(Child(p_strPath, L"*.*").c_str(), &l_data);
    if (l_hFind == win::INVALID_HANDLE_VALUE) return;
    // The folder is listed to its end and the search closed before the walk goes deeper, so a
    // single search handle is open at a time, however deep the tree is.
    std::vector<std::pair<std::wstring, win::DWORD>> l_entries;
    do {
        const std::wstring l_strName = l_data.cFileName;
        // Entering "." would walk the same folder without end, and ".." would climb out of the
        // tree.
        if (l_strName != L"." && l_strName != L"..")
            l_entries.emplace_back(l_strName, l_data.dwFileAttributes);
    } while (win::FindNextFile(l_hFind, &l_data));
    win::FindClose(l_hFind);
    for (const auto& l_entry : l_entries) {
        // A link may lead back up the tree: it is not followed, and keeps its own rights.
        if (l_entry.second & win::FILE_ATTRIBUTE_REPARSE_POINT) {
            ++p_walk.nSkippedLinks;
            QV_LOG_MESSAGE(3, L"Link not entered: " + Child(p_strPath, l_entry.first));
            continue;
        }
        // The attributes from the listing tell folders from files, which saves a query for each
        // entry.
        SetTree(Child(p_strPath, l_entry.first),
                (l_entry.second & win::FILE_ATTRIBUTE_DIRECTORY) != 0, p_pSd, p_walk);
    }
}

// The counterpart of SetTree for keys. Each key is opened by its full path below the root; one
// that cannot be opened is counted once, and nothing below it is visited.
void SetKeyTree(const std::wstring& p_strRoot, const std::wstring& p_strSubkey,
                win::PSECURITY_DESCRIPTOR p_pSd, Walk& p_walk) {
    CRegistry l_key;
    if (!l_key.Connect(KeyNameToHkey(p_strRoot)) ||
        !l_key.Open(p_strSubkey.c_str(), win::KEY_ALL_ACCESS)) {
        ++p_walk.nFailed;
        QVErrorInternal(L"SC::SetRegistryAccess: cannot open " + p_strRoot + L"\\" + p_strSubkey +
                            L": " +
                            FormatSystemError(static_cast<win::DWORD>(l_key.GetErrorCode())),
                        l_key.GetErrorCode());
        return;
    }
    // A key that refuses the DACL is still enumerated, because its subkeys may accept theirs.
    if (!l_key.SetSecurity(win::DACL_SECURITY_INFORMATION, p_pSd)) {
        ++p_walk.nFailed;
        QVErrorInternal(FormatSystemError(static_cast<win::DWORD>(l_key.GetErrorCode())),
                        l_key.GetErrorCode());
        QV_LOG_ERROR(L"Fehler");
    }
    // The names first: the walk below must not shift the index of this key's enumeration.
    std::vector<std::wstring> l_subkeys;
    std::wstring l_strName, l_strClass;
    // Access was checked when the key was opened, so this handle can still list the subkeys even
    // if the new DACL no longer admits this process. The loop ends at the first index that yields
    // no name.
    for (win::DWORD l_n = 0; l_key.EnumerateKeys(l_n, l_strName, l_strClass); ++l_n)
        l_subkeys.push_back(l_strName);
    // Closed before the recursion, so a deep tree does not hold one opened subkey per level.
    l_key.Close();
    for (const auto& l_strSub : l_subkeys)
        SetKeyTree(p_strRoot, p_strSubkey + L"\\" + l_strSub, p_pSd, p_walk);
}

// The codes NetShareAdd names in the log.
std::wstring ShareErrorText(win::DWORD p_dwReturn) {
    // A code without a name here is logged as its number: 50 gives "Unknown Error 50".
    switch (p_dwReturn) {
    case win::ERROR_ACCESS_DENIED:
        return L"ERROR_ACCESS_DENIED\r\n";
    case win::ERROR_INVALID_LEVEL:
        return L"ERROR_INVALID_LEVEL\r\n";
    case win::ERROR_INVALID_PARAMETER:
        return L"ERROR_INVALID_PARAMETER\r\n";
    case win::NERR_NetNameNotFound:
        return L"NERR_NetNameNotFound\r\n";
    default:
        return L"Unknown Error " + std::to_wstring(p_dwReturn);
    }
}

} // namespace

// Cuts the text at each ")", swaps an account token for its SID and puts the ")" back.
// "(A;;GA;;;$Operator$)(A;;GR;;;WD)" becomes "D:(A;;GA;;;", the SID, then ")(A;;GR;;;WD)". An
// entry without a token passes through unchanged, and its syntax is checked later by the
// conversion in ConvertAccess.
std::wstring SC::ResolveSddlAccounts(const std::wstring& p_strAccess) {
    // The conversion reads the text up to its first NUL: the entries after it, a denial among
    // them, would be dropped without a word.
    if (p_strAccess.find(L'\0') != std::wstring::npos) {
        QV_LOG_ERROR(L"Access text with a NUL character, not applied");
        return std::wstring();
    }
    QVStringlist l_entries;
    l_entries.SetSeparators(L")");
    l_entries.Split(p_strAccess);
    std::wstring l_strResult = L"D:";
    unsigned l_nEntries = 0;
    for (const auto& l_strEntry : l_entries) {
        if (IsBlank(l_strEntry)) continue; // line breaks between the entries of an XML text
        const std::wstring l_strToken = ExtractDelimited(l_strEntry, L'$');
        std::wstring l_strResolved = l_strEntry;
        if (!l_strToken.empty()) {
            // The token still has its dollar signs: "$Operator$" is 10 characters long, and the 8
            // from index 1 are "Operator".
            const std::wstring l_strAccount = l_strToken.substr(1, l_strToken.size() - 2);
            SCSid l_sid;
            // One unknown account gives up the whole text, including the entries already resolved.
            if (!l_sid.LookupAccount(L"", l_strAccount)) {
                QV_LOG_ERROR(L"Account not found, the access is not applied: " + l_strAccount);
                return std::wstring();
            }
            // The token was cut from this same entry, so find always has a match; just its first
            // occurrence is replaced.
            l_strResolved.replace(l_strResolved.find(l_strToken), l_strToken.size(),
                                  l_sid.ToString());
        }
        l_strResult += l_strResolved + L")";
        ++l_nEntries;
    }
    // A DACL without entries grants nothing: never what a settings file means.
    if (!l_nEntries) {
        QV_LOG_ERROR(L"Access text without entries, not applied: " + p_strAccess);
        return std::wstring();
    }
    return l_strResult;
}

bool SC::SetShare(const std::wstring& p_strPath, const std::wstring& p_strShareName,
                  const std::wstring& p_strRemark, int p_nMaxUses,
                  const std::wstring& p_strAccess) {
    QV_LOG_VALUE(3, p_strPath);
    QV_LOG_VALUE(3, p_strShareName);
    Descriptor l_sd;
    // This must come before the old share is deleted: an access text that cannot be converted then
    // leaves the share untouched.
    if (!ConvertAccess(QV_LOG_POSITION(), p_strAccess, l_sd)) return false;
    // What the share is now, to put it back when the new definition is refused.
    win::BYTE* l_pOld = nullptr;
    // Level 502 includes the path and the security descriptor, so the saved block can go back to
    // NetShareAdd as it is.
    const bool l_bHadOld =
        win::NetShareGetInfo(nullptr, p_strShareName.c_str(), 502, &l_pOld) == win::NERR_Success;
    // Holds the block until the function returns, since putting the share back reads from it. The
    // deleter is not called for a null pointer, which is what a failed query leaves.
    std::unique_ptr<win::BYTE, decltype(&win::NetApiBufferFree)> l_old(l_pOld,
                                                                       &win::NetApiBufferFree);
    // NetShareAdd refuses a name already in use, so the old share has to go first. The result is
    // not looked at: a share that does not exist yet is an ordinary case, and if the old one could
    // not be removed, the add reports it.
    win::NetShareDel(nullptr, p_strShareName.c_str(), 0);

    win::SHARE_INFO_502 l_info = {};
    l_info.shi502_netname = const_cast<wchar_t*>(p_strShareName.c_str());
    l_info.shi502_type = win::STYPE_DISKTREE;
    l_info.shi502_remark = const_cast<wchar_t*>(p_strRemark.c_str());
    l_info.shi502_permissions = 0;
    // The -1 of the settings becomes 0xFFFFFFFF, which the share interface takes as unlimited.
    l_info.shi502_max_uses = static_cast<win::DWORD>(p_nMaxUses);
    l_info.shi502_path = const_cast<wchar_t*>(p_strPath.c_str());
    l_info.shi502_passwd = nullptr;
    // Only borrowed: l_sd keeps ownership and frees the descriptor after the call.
    l_info.shi502_security_descriptor = l_sd.p;
    win::DWORD l_dwParmErr = 0;
    const win::DWORD l_dwReturn =
        win::NetShareAdd(nullptr, 502, reinterpret_cast<win::BYTE*>(&l_info), &l_dwParmErr);
    QV_LOG_VALUE(3, l_dwReturn);
    if (l_dwReturn == win::NERR_Success) return true;
    QV_LOG_ERROR(ShareErrorText(l_dwReturn));
    if (l_bHadOld) {
        const win::DWORD l_dwBack = win::NetShareAdd(nullptr, 502, l_old.get(), &l_dwParmErr);
        QV_LOG_MESSAGE(0, l_dwBack == win::NERR_Success
                              ? L"The share as it was is back: " + p_strShareName
                              : L"The share as it was could not be put back: " + p_strShareName +
                                    L" (" + std::to_wstring(l_dwBack) + L")");
    }
    // False even when the old share is back, because the new settings are not in effect.
    return false;
}

bool SC::SetFileAccess(const std::wstring& p_strPath, const std::wstring& p_strAccess) {
    QV_LOG_VALUE(3, p_strPath);
    // A drive root is no path the probe finds, but it takes rights all the same.
    const bool l_bRoot = p_strPath.size() == 3 && IsDriveAvailable(p_strPath);
    // A path that does not exist ends here, before any account is looked up.
    if (!PathExists(p_strPath) && !l_bRoot) return false;
    Descriptor l_sd;
    if (!ConvertAccess(QV_LOG_POSITION(), p_strAccess, l_sd)) return false;
    Walk l_walk;
    // A root counts as a folder without asking IsDirectory, so its contents are walked too.
    SetTree(p_strPath, l_bRoot || IsDirectory(p_strPath), l_sd.p, l_walk);
    if (l_walk.nSkippedLinks)
        QV_LOG_MESSAGE(1, std::to_wstring(l_walk.nSkippedLinks) + L" links not entered below " +
                              p_strPath);
    if (l_walk.nFailed) {
        QV_LOG_ERROR(std::to_wstring(l_walk.nFailed) + L" entries of " + p_strPath +
                     L" could not take the access");
        return false;
    }
    return true;
}

// Splits the path into the root's name and the subkey, converts the access once and passes the
// same descriptor to each key of the tree.
bool SC::SetRegistryAccess(const std::wstring& p_strKeyPath, const std::wstring& p_strAccess) {
    QV_LOG_MESSAGE(3, p_strKeyPath);
    QV_LOG_MESSAGE(0, p_strAccess);
    QVStringlist l_elements;
    l_elements.SetSeparators(L"\\");
    l_elements.Split(p_strKeyPath);
    // The root alone would give every key of the hive these rights: refused.
    if (l_elements.size() < 2) {
        QVErrorInternal(QV_LOG_POSITION() + L": a key below a root is needed: " + p_strKeyPath, 0);
        return false;
    }
    const std::wstring l_strRoot = l_elements.front();
    l_elements.pop_front();
    std::wstring l_strSubkey;
    // Joins the rest again without a leading backslash: "HKEY_LOCAL_MACHINE\SOFTWARE\Sample"
    // leaves "SOFTWARE\Sample".
    for (const auto& l_str : l_elements) l_strSubkey += (l_strSubkey.empty() ? L"" : L"\\") + l_str;
    // Tested before the walk, so an unknown root is reported by its name instead of as a key that
    // cannot be opened.
    if (!KeyNameToHkey(l_strRoot)) {
        QVErrorInternal(QV_LOG_POSITION() + L": unknown root " + l_strRoot, 0);
        return false;
    }
    Descriptor l_sd;
    if (!ConvertAccess(QV_LOG_POSITION(), p_strAccess, l_sd)) return false;
    Walk l_walk;
    SetKeyTree(l_strRoot, l_strSubkey, l_sd.p, l_walk);
    if (l_walk.nFailed) {
        QV_LOG_ERROR(std::to_wstring(l_walk.nFailed) + L" keys of " + p_strKeyPath +
                     L" could not take the access");
        return false;
    }
    return true;
}
