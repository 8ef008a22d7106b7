// accounts, groups, rights, shares and acl DIR ...: the machine's accounts and local groups,
// account rights, shares and access lists, through the emulated security calls, so they show
// what the program sees. The tool acts as the machine's owner (the local system account), so
// it can change accounts whatever account the program runs as.

#include "tools/quovane-machine/Commands.h"

#include "win/core/Errors.h"
#include "win/core/FormatMessage.h"
#include "win/core/Memory.h"
#include "win/security/FileSecurity.h"
#include "win/security/Lookup.h"
#include "win/security/Lsa.h"
#include "win/security/NetShare.h"
#include "win/security/NetUser.h"
#include "win/security/Sddl.h"
#include "win/security/SecurityDescriptor.h"
#include "win/security/Sid.h"
#include "win/security/Token.h"
#include "win/text/Encoding.h"

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace qvmachine {

namespace {

// Prints a machine's security data as tab-separated lines and adds or deletes local accounts. Each
// command hands its argument limits and a lambda to OnMachine, which checks the count, attaches
// the machine, switches to the system account and only then runs the lambda. The lambdas call the
// Windows network, LSA and security functions, turn SIDs and descriptors into text with the shared
// helpers, and free the returned buffers after the text is made. Failed calls return 1 through
// Failed, wrong usage returns 2.
std::wstring W(const std::string& p_str) {
    return win::text::Utf8ToWide(p_str);
}
std::string U(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

using NetBuffer = std::unique_ptr<win::BYTE, decltype(&win::NetApiBufferFree)>;

// Looks up the system's text for the code and shows it after the number. A code without a text
// leaves the length at 0, and then the number stands alone.
int Failed(const std::string& p_strCommand, const std::string& p_strWhat, win::DWORD p_dwError) {
    wchar_t l_sz[256] = {};
    win::DWORD l_n = win::FormatMessage(win::FORMAT_MESSAGE_FROM_SYSTEM, nullptr, p_dwError, 0,
                                        l_sz, 256, nullptr);
    std::wstring l_strText(l_sz, l_n);
    // System messages end in a line break, which would push the closing bracket onto a line of its
    // own.
    while (!l_strText.empty() && (l_strText.back() == L'\n' || l_strText.back() == L'\r'))
        l_strText.pop_back();
    std::cerr << "quovane-machine " << p_strCommand << ": " << p_strWhat << ": Win32 error "
              << p_dwError << (l_strText.empty() ? "" : " (" + U(l_strText) + ")") << "\n";
    return 1;
}

// "DOMAIN\name" of a SID, its text when no account has it.
std::wstring AccountOf(win::PSID p_pSid) {
    wchar_t l_szName[256], l_szDomain[256];
    win::DWORD l_cchName = 256, l_cchDomain = 256;
    win::SID_NAME_USE l_use;
    if (win::LookupAccountSid(nullptr, p_pSid, l_szName, &l_cchName, l_szDomain, &l_cchDomain,
                              &l_use))
        return l_cchDomain ? std::wstring(l_szDomain) + L"\\" + l_szName : l_szName;
    win::security::SidBytes l_sid;
    win::security::ReadSid(p_pSid, l_sid);
    return win::security::SidToText(l_sid);
}

// Returns a string of its own, so the caller may free the buffer that holds the SID straight
// afterwards, as AccountsCommand does.
std::wstring SidText(win::PSID p_pSid) {
    win::security::SidBytes l_sid;
    win::security::ReadSid(p_pSid, l_sid);
    return win::security::SidToText(l_sid);
}

// The access text of a descriptor, accounts by name ("$Operator$"), as the settings write it.
std::wstring NamedSddl(win::PSECURITY_DESCRIPTOR p_pSd, win::SECURITY_INFORMATION p_si) {
    win::security::DescriptorParts l_parts;
    // A missing or unreadable descriptor gives an empty text, so a share without one still gets
    // its line, with the last column blank. p_si chooses which parts are written.
    if (!p_pSd || !win::security::ReadDescriptor(p_pSd, l_parts)) return L"";
    return win::security::DescriptorToSddl(l_parts, p_si, true);
}

// Runs the command on the attached machine, as its owner.
int OnMachine(const std::string& p_strCommand, const std::vector<std::string>& p_args,
              size_t p_nMin, size_t p_nMax, const std::string& p_strUsage,
              const std::function<int()>& p_run) {
    // The counts include DIR. Callers pass a minimum of at least 1, which is what makes reading
    // p_args[0] below valid.
    if (p_args.size() < p_nMin || p_args.size() > p_nMax) {
        std::cerr << "quovane-machine " << p_strCommand << ": usage: quovane-machine " << p_strUsage
                  << "\n";
        return 2;
    }
    // The order matters: the machine is attached, then the account is switched, and the command
    // runs last, so its calls already act on that machine with the owner's rights.
    if (!AttachOrSay(p_args[0])) return 1;
    win::token::UseSystemAccount();
    return p_run();
}

const char* const kAccountsUsage =
    "accounts DIR [add NAME PASSWORD | del NAME]   the local accounts, or add or delete one";

// OnMachine lets one to four arguments through, so the exact forms are sorted out here: four with
// add, three with del, one for the list. What fits none of them, such as a lone add without a
// name, ends in the usage message.
int AccountsCommand(const std::vector<std::string>& p_args) {
    return OnMachine("accounts", p_args, 1, 4, kAccountsUsage, [&]() -> int {
        if (p_args.size() == 4 && p_args[1] == "add") {
            // Both strings need names because the structure below only points at their text, which
            // must live until NetUserAdd returns. The casts are there because its fields are
            // pointers to non-const characters.
            const std::wstring l_strName = W(p_args[2]), l_strPassword = W(p_args[3]);
            win::USER_INFO_1 l_info = {};
            l_info.usri1_name = const_cast<wchar_t*>(l_strName.c_str());
            l_info.usri1_password = const_cast<wchar_t*>(l_strPassword.c_str());
            // NetUserAdd expects exactly this privilege level and the script flag for a new
            // account. Groups or administrator rights cannot be given through this structure.
            l_info.usri1_priv = win::USER_PRIV_USER;
            l_info.usri1_flags = win::UF_SCRIPT;
            win::DWORD l_dwParm = 0;
            if (win::NET_API_STATUS l_n =
                    win::NetUserAdd(nullptr, 1, reinterpret_cast<win::BYTE*>(&l_info), &l_dwParm))
                return Failed("accounts", p_args[2], l_n);
            return 0;
        }
        if (p_args.size() == 3 && p_args[1] == "del") {
            if (win::NET_API_STATUS l_n = win::NetUserDel(nullptr, W(p_args[2]).c_str()))
                return Failed("accounts", p_args[2], l_n);
            return 0;
        }
        if (p_args.size() != 1) {
            std::cerr << "quovane-machine accounts: usage: quovane-machine " << kAccountsUsage
                      << "\n";
            return 2;
        }
        // One line an account: name, SID, groups, "disabled", comment.
        win::DWORD l_dwResume = 0;
        win::NET_API_STATUS l_nStatus = 0;
        // Each round fetches one batch. ERROR_MORE_DATA means that the batch is good and another
        // follows, so it is no failure and also keeps the loop going. The resume handle is
        // declared outside the loop because it carries the position from one call to the next.
        do {
            win::BYTE* l_p = nullptr;
            win::DWORD l_nRead = 0, l_nTotal = 0;
            l_nStatus =
                win::NetUserEnum(nullptr, 2, win::FILTER_NORMAL_ACCOUNT, &l_p,
                                 win::MAX_PREFERRED_LENGTH, &l_nRead, &l_nTotal, &l_dwResume);
            // Takes over the buffer before the status is tested, so it is freed on the error
            // return as well as at the end of each round. l_p remains a plain view of it.
            NetBuffer l_users(l_p, &win::NetApiBufferFree);
            if (l_nStatus && l_nStatus != win::ERROR_MORE_DATA)
                return Failed("accounts", p_args[0], l_nStatus);
            for (win::DWORD l_n = 0; l_n < l_nRead; ++l_n) {
                const auto& l_user = reinterpret_cast<win::USER_INFO_2*>(l_p)[l_n];
                win::BYTE* l_pInfo = nullptr;
                std::wstring l_strSid;
                // The level 2 records of the enumeration carry no SID, so each account is asked
                // for again at level 4. If that fails the SID column stays empty and the account
                // is still listed.
                if (!win::NetUserGetInfo(nullptr, l_user.usri2_name, 4, &l_pInfo)) {
                    l_strSid =
                        SidText(reinterpret_cast<win::USER_INFO_4*>(l_pInfo)->usri4_user_sid);
                    win::NetApiBufferFree(l_pInfo);
                }
                win::BYTE* l_pGroups = nullptr;
                win::DWORD l_nGroups = 0, l_nAll = 0;
                std::wstring l_strGroups;
                // The names are joined with semicolons, as in "Administrators;Users", because tabs
                // already separate the columns. The flags of 0 ask for direct memberships only.
                if (!win::NetUserGetLocalGroups(nullptr, l_user.usri2_name, 0, 0, &l_pGroups,
                                                win::MAX_PREFERRED_LENGTH, &l_nGroups, &l_nAll))
                    for (win::DWORD l_g = 0; l_g < l_nGroups; ++l_g)
                        l_strGroups += (l_g ? L";" : L"") +
                                       std::wstring(reinterpret_cast<win::LOCALGROUP_USERS_INFO_0*>(
                                                        l_pGroups)[l_g]
                                                        .lgrui0_name);
                win::NetApiBufferFree(l_pGroups);
                // The tabs are written even around empty fields, so a column keeps its position
                // for anything that splits the line.
                std::cout << U(l_user.usri2_name) << "\t" << U(l_strSid) << "\t" << U(l_strGroups)
                          << "\t"
                          << ((l_user.usri2_flags & win::UF_ACCOUNTDISABLE) ? "disabled" : "")
                          << "\t" << U(l_user.usri2_comment) << "\n";
            }
        } while (l_nStatus == win::ERROR_MORE_DATA);
        return 0;
    });
}

int GroupsCommand(const std::vector<std::string>& p_args) {
    return OnMachine("groups", p_args, 1, 2, "groups DIR [GROUP]", [&]() -> int {
        win::BYTE* l_p = nullptr;
        win::DWORD l_nRead = 0, l_nTotal = 0;
        // With a group name the command lists members and returns; without one it falls through to
        // the list of groups. Level 3 gives each member as one ready "DOMAIN\name" text.
        if (p_args.size() == 2) {
            // The group's members, one a line.
            if (win::NET_API_STATUS l_n = win::NetLocalGroupGetMembers(
                    nullptr, W(p_args[1]).c_str(), 3, &l_p, win::MAX_PREFERRED_LENGTH, &l_nRead,
                    &l_nTotal, nullptr))
                return Failed("groups", p_args[1], l_n);
            NetBuffer l_members(l_p, &win::NetApiBufferFree);
            for (win::DWORD l_n = 0; l_n < l_nRead; ++l_n)
                std::cout << U(reinterpret_cast<win::LOCALGROUP_MEMBERS_INFO_3*>(l_p)[l_n]
                                   .lgrmi3_domainandname)
                          << "\n";
            return 0;
        }
        if (win::NET_API_STATUS l_n = win::NetLocalGroupEnum(
                nullptr, 1, &l_p, win::MAX_PREFERRED_LENGTH, &l_nRead, &l_nTotal, nullptr))
            return Failed("groups", p_args[0], l_n);
        NetBuffer l_groups(l_p, &win::NetApiBufferFree);
        for (win::DWORD l_n = 0; l_n < l_nRead; ++l_n) {
            const auto& l_group = reinterpret_cast<win::LOCALGROUP_INFO_1*>(l_p)[l_n];
            // The group records hold no SID, so it is looked up by name. The two sizes are both
            // input and output, and for that reason are declared inside the loop and start at the
            // full buffer size for each group.
            win::BYTE l_sid[win::SECURITY_MAX_SID_SIZE];
            wchar_t l_szDomain[256];
            win::DWORD l_cbSid = sizeof l_sid, l_cchDomain = 256;
            win::SID_NAME_USE l_use;
            std::wstring l_strSid;
            // Here nonzero means success, unlike the Net calls around it, which return 0 for
            // success. A name that is not found leaves the SID column empty.
            if (win::LookupAccountName(nullptr, l_group.lgrpi1_name, l_sid, &l_cbSid, l_szDomain,
                                       &l_cchDomain, &l_use))
                l_strSid = SidText(l_sid);
            std::cout << U(l_group.lgrpi1_name) << "\t" << U(l_strSid) << "\t"
                      << U(l_group.lgrpi1_comment) << "\n";
        }
        return 0;
    });
}

int RightsCommand(const std::vector<std::string>& p_args) {
    return OnMachine("rights", p_args, 1, 1, "rights DIR", [&]() -> int {
        win::LSA_HANDLE l_hPolicy = nullptr;
        win::NTSTATUS l_status = win::LsaOpenPolicy(
            nullptr, nullptr, win::POLICY_VIEW_LOCAL_INFORMATION | win::POLICY_LOOKUP_NAMES,
            &l_hPolicy);
        // The LSA calls return NTSTATUS codes, while Failed looks up the text of a Win32 error, so
        // the code is converted first.
        if (l_status) return Failed("rights", p_args[0], win::LsaNtStatusToWinError(l_status));
        win::ULONG l_nContext = 0, l_nCount = 0;
        void* l_pAccounts = nullptr;
        l_status = win::LsaEnumerateAccounts(l_hPolicy, &l_nContext, &l_pAccounts, 0, &l_nCount);
        // An account a line: the account and its rights.
        for (win::ULONG l_n = 0; l_status == win::STATUS_SUCCESS && l_n < l_nCount; ++l_n) {
            win::PSID l_pSid = static_cast<win::LSA_ENUMERATION_INFORMATION*>(l_pAccounts)[l_n].Sid;
            win::LSA_UNICODE_STRING* l_pRights = nullptr;
            win::ULONG l_nRights = 0;
            std::string l_strRights;
            // Length counts bytes, and the text need not end in a null, so the string is built
            // from pointer and length. With two-byte characters "SeBackupPrivilege" has a Length
            // of 34, which gives 17 characters. If the call fails, the account is printed with no
            // rights after it.
            if (win::LsaEnumerateAccountRights(l_hPolicy, l_pSid, &l_pRights, &l_nRights) == 0)
                for (win::ULONG l_r = 0; l_r < l_nRights; ++l_r)
                    l_strRights += (l_r ? ", " : "") +
                                   U(std::wstring(l_pRights[l_r].Buffer,
                                                  l_pRights[l_r].Length / sizeof(wchar_t)));
            win::LsaFreeMemory(l_pRights);
            std::cout << U(AccountOf(l_pSid)) << "\t" << l_strRights << "\n";
        }
        // The SIDs used in the loop belong to this memory, so it can go only after the last line
        // is printed. l_status still holds the result of the enumeration and is judged after the
        // clean-up, so that the policy handle is closed on failure too.
        win::LsaFreeMemory(l_pAccounts);
        win::LsaClose(l_hPolicy);
        // STATUS_NO_MORE_ENTRIES means that there was nothing to list. It skips the loop above and
        // counts as success with no output.
        if (l_status && l_status != win::STATUS_NO_MORE_ENTRIES)
            return Failed("rights", p_args[0], win::LsaNtStatusToWinError(l_status));
        return 0;
    });
}

int SharesCommand(const std::vector<std::string>& p_args) {
    return OnMachine("shares", p_args, 1, 1, "shares DIR", [&]() -> int {
        win::BYTE* l_p = nullptr;
        win::DWORD l_nRead = 0, l_nTotal = 0;
        // Level 502 is used because its records hold the folder and the security descriptor as
        // well as the name and remark.
        if (win::NET_API_STATUS l_n = win::NetShareEnum(
                nullptr, 502, &l_p, win::MAX_PREFERRED_LENGTH, &l_nRead, &l_nTotal, nullptr))
            return Failed("shares", p_args[0], l_n);
        NetBuffer l_shares(l_p, &win::NetApiBufferFree);
        // A share a line: name, folder, remark, the most connections (-1 unlimited), access.
        for (win::DWORD l_n = 0; l_n < l_nRead; ++l_n) {
            // The connection limit is unsigned, so unlimited would print as 4294967295 without the
            // cast to int. The descriptor goes through NamedSddl with the DACL flag alone, which
            // leaves owner and group out of the text.
            const auto& l_share = reinterpret_cast<win::SHARE_INFO_502*>(l_p)[l_n];
            std::cout << U(l_share.shi502_netname) << "\t" << U(l_share.shi502_path) << "\t"
                      << U(l_share.shi502_remark) << "\t"
                      << static_cast<int>(l_share.shi502_max_uses) << "\t"
                      << U(NamedSddl(l_share.shi502_security_descriptor,
                                     win::DACL_SECURITY_INFORMATION))
                      << "\n";
        }
        return 0;
    });
}

// "HKLM\SOFTWARE\X" as the named calls know it ("MACHINE\SOFTWARE\X"); empty for a file path.
std::wstring KeyObjectName(const std::wstring& p_strPath) {
    // Two accepted spellings of a root and the name under which the security calls know it. That
    // name differs from both, so a registry path cannot be passed on as typed.
    struct Root {
        const wchar_t* pszShort;
        const wchar_t* pszLong;
        const wchar_t* pszObject;
    };
    static const Root s_roots[] = {
        {L"HKLM", L"HKEY_LOCAL_MACHINE", L"MACHINE"},
        {L"HKU", L"HKEY_USERS", L"USERS"},
        {L"HKCU", L"HKEY_CURRENT_USER", L"CURRENT_USER"},
        {L"HKCR", L"HKEY_CLASSES_ROOT", L"CLASSES_ROOT"},
        {L"HKCC", L"HKEY_CURRENT_CONFIG", L"CONFIG"},
    };
    // For "HKLM\SOFTWARE\X" the slash is at 4. The rest is taken from the slash itself, so
    // "\SOFTWARE\X" joins directly onto MACHINE. A root alone gives just MACHINE, and "C:\Temp"
    // has the first part "C:", which matches no root.
    const size_t l_nSlash = p_strPath.find(L'\\');
    const std::wstring l_strRoot = p_strPath.substr(0, l_nSlash);
    for (const auto& l_root : s_roots)
        if (win::text::EqualNoCase(l_strRoot, l_root.pszShort) ||
            win::text::EqualNoCase(l_strRoot, l_root.pszLong))
            return l_root.pszObject +
                   (l_nSlash == std::wstring::npos ? L"" : p_strPath.substr(l_nSlash));
    return L"";
}

int AclCommand(const std::vector<std::string>& p_args) {
    return OnMachine("acl", p_args, 2, 2, "acl DIR PATH|KEY", [&]() -> int {
        const std::wstring l_strPath = W(p_args[1]);
        // An empty result decides that the argument is a file or folder; this one test picks both
        // the name and the object type passed below.
        const std::wstring l_strKey = KeyObjectName(l_strPath);
        // The same mask is used for reading and for writing the text, so the output holds just the
        // parts that were asked for. The audit list is not among them; reading it takes an extra
        // privilege.
        const win::SECURITY_INFORMATION l_si = win::OWNER_SECURITY_INFORMATION |
                                               win::GROUP_SECURITY_INFORMATION |
                                               win::DACL_SECURITY_INFORMATION;
        win::PSECURITY_DESCRIPTOR l_pSd = nullptr;
        // The four null pointers decline the separate owner, group, DACL and SACL results. Only
        // the whole descriptor is wanted, and it comes in one block.
        if (win::DWORD l_dw = win::GetNamedSecurityInfo(
                l_strKey.empty() ? l_strPath.c_str() : l_strKey.c_str(),
                l_strKey.empty() ? win::SE_FILE_OBJECT : win::SE_REGISTRY_KEY, l_si, nullptr,
                nullptr, nullptr, nullptr, &l_pSd))
            return Failed("acl", p_args[1], l_dw);
        std::cout << U(NamedSddl(l_pSd, l_si)) << "\n";
        // GetNamedSecurityInfo allocates the descriptor with the local allocator, so it is
        // released with LocalFree and not with the network or LSA functions used elsewhere here.
        // The text has been printed by then and no longer needs it.
        win::LocalFree(l_pSd);
        return 0;
    });
}

// Nothing here refers to these objects by name; they exist for what their construction does during
// static initialisation. The first string is the word typed on the command line, and each handler
// gets the arguments after it, starting with DIR.
const Registration s_accounts("accounts", {kAccountsUsage, AccountsCommand});
const Registration s_groups("groups",
                            {"groups DIR [GROUP]   the local groups, or the members of one",
                             GroupsCommand});
const Registration s_rights("rights",
                            {"rights DIR   the account rights of each account that holds any",
                             RightsCommand});
const Registration s_shares("shares", {"shares DIR   the shares this PC offers, with their access",
                                       SharesCommand});
const Registration s_acl("acl", {"acl DIR PATH|KEY   owner, group and DACL of a file, folder or "
                                 "key (HKLM\\SOFTWARE\\...), accounts by name",
                                 AclCommand});

} // namespace

} // namespace qvmachine
