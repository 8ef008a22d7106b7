// The security commands run as a technician runs them, against a machine root of the test's own.

#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"
#include "win/core/Errors.h"
#include "win/core/Memory.h"
#include "win/registry/Registry.h"
#include "win/security/FileSecurity.h"
#include "win/security/NetShare.h"
#include "win/security/Sddl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::ToolRun;
using namespace win;

struct Case {
    // May be empty, for a command that lists everything when given no further arguments.
    std::vector<std::string> args; // after the command's DIR
    int nExit;
    const char* pszOut;
};

// Runs one command line and compares exit code and whole output. The message joins all arguments
// instead of picking them by index, because a case may have none. p_strDir goes in right after the
// command, where the tool takes its machine root.
void Expect(const std::string& p_strCommand, const std::string& p_strDir, const Case& c) {
    std::vector<std::string> l_args = {p_strCommand, p_strDir};
    l_args.insert(l_args.end(), c.args.begin(), c.args.end());
    ToolRun l_run = qvtest::RunTool(l_args);
    std::string l_strWhat = p_strCommand;
    for (const auto& l_str : c.args) l_strWhat += " " + l_str;
    EXPECT_EQ(l_run.nExit, c.nExit) << l_strWhat;
    EXPECT_EQ(l_run.strOut, c.pszOut) << l_strWhat;
}

// Gives a path the access list written in p_pszSddl and leaves owner and group alone, since only
// the DACL is named. The descriptor is allocated by the conversion and released here with
// LocalFree. An ASSERT in this helper ends the helper, not the test that called it.
void SetDacl(const wchar_t* p_pszPath, const wchar_t* p_pszSddl) {
    PSECURITY_DESCRIPTOR l_pSd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptor(p_pszSddl, SDDL_REVISION_1,
                                                                    &l_pSd, nullptr));
    ASSERT_TRUE(SetFileSecurity(p_pszPath, DACL_SECURITY_INFORMATION, l_pSd));
    LocalFree(l_pSd);
}

TEST(CmdSecurity, AccountsGroupsRightsSharesAndAccess) {
    // The program runs as a plain user: the tool changes the machine all the same.
    qvtest::TestMachine l_machine("[Security]\nMachineSid=S-1-5-21-11-22-33\n");
    const std::string l_strDir = l_machine.Root();
    // Ends in a dash so that an account's own number can be appended: with 1001 it becomes
    // Operator's SID, as the table below lists it.
    const std::string l_strSid = "S-1-5-21-11-22-33-";
    // The rows run in order. Operator gets 1001, the number after Service's 1000, and adding the
    // name again in small letters collides with it and gives 1. Adding Guest without a password
    // gives 2, not the 1 of an existing name, so the arguments are judged first. The columns are
    // parted by tabs, and several groups by semicolons.
    const Case l_accounts[] = {
        {{"add", "Operator", "Line-7"}, 0, ""},
        {{"add", "operator", "other"}, 1, ""},
        {{"add", "Guest"}, 2, ""},
        {{},
         0,
         "Administrator\tS-1-5-21-11-22-33-500\tAdministrators\t\tBuilt-in account for "
         "administering the computer/domain\n"
         "Guest\tS-1-5-21-11-22-33-501\tGuests\tdisabled\tBuilt-in account for guest access to "
         "the computer/domain\n"
         "Service\tS-1-5-21-11-22-33-1000\tAdministrators;Users\t\t\n"
         "Operator\tS-1-5-21-11-22-33-1001\tUsers\t\t\n"},
        {{"del", "Guest"}, 1, ""},
    };
    for (const auto& c : l_accounts) Expect("accounts", l_strDir, c);
    // From here the machine's user is Operator, who is a member of Users only, and the tool must
    // still add and delete accounts. MachineSid is repeated with the same value, so that the SIDs
    // used above and below still belong to this machine.
    l_machine.Reconfigure(
        "[Security]\nMachineSid=S-1-5-21-11-22-33\n[Machine]\nUserName=Operator\n");
    Expect("accounts", l_strDir, {{"add", "Packer", "Pack-it"}, 0, ""});
    Expect("accounts", l_strDir, {{"del", "Packer"}, 0, ""});
    // Packer was added and deleted just before, so it must not appear among the members any more.
    Expect("groups", l_strDir,
           {{"Users"},
            0,
            "NT AUTHORITY\\INTERACTIVE\nNT AUTHORITY\\Authenticated Users\n"
            "QVTEST\\Service\nQVTEST\\Operator\n"});
    Expect("groups", l_strDir, {{"Nobody"}, 1, ""});
    Expect("rights", l_strDir,
           {{},
            0,
            "Everyone\tSeChangeNotifyPrivilege, SeNetworkLogonRight\n"
            "BUILTIN\\Administrators\tSeBackupPrivilege, SeInteractiveLogonRight, "
            "SeNetworkLogonRight, SeRestorePrivilege, SeSecurityPrivilege, "
            "SeShutdownPrivilege, SeSystemtimePrivilege, SeTakeOwnershipPrivilege\n"
            "BUILTIN\\Users\tSeInteractiveLogonRight, SeNetworkLogonRight, "
            "SeShutdownPrivilege\n"});

    // Access texts come back with accounts by name, as the security settings write them.
    l_machine.MakeDir(L"D:\\Data");
    // Three entries for three outcomes: a built-in group, this machine's Operator, and a SID from
    // another machine that no account here matches. The temporary string lives until SetDacl
    // returns, which is long enough for its c_str.
    SetDacl(L"D:\\Data",
            (L"D:(A;OICI;FA;;;BA)(D;;FW;;;" + std::wstring(l_strSid.begin(), l_strSid.end()) +
             L"1001)(A;;FR;;;S-1-5-21-9-9-9-1)")
                .c_str());
    // Zeroed first, so the fields not set below are null or 0. The casts are needed because the
    // structure's text fields are not const.
    SHARE_INFO_502 l_share = {};
    l_share.shi502_netname = const_cast<wchar_t*>(L"Data");
    l_share.shi502_remark = const_cast<wchar_t*>(L"line data");
    l_share.shi502_max_uses = SHI_USES_UNLIMITED;
    l_share.shi502_path = const_cast<wchar_t*>(L"D:\\Data");
    // Leaves out UserName again before the share is made. On Windows, adding a share takes more
    // than membership in Users.
    l_machine.Reconfigure("[Security]\nMachineSid=S-1-5-21-11-22-33\n");
    ASSERT_EQ(NetShareAdd(nullptr, 502, reinterpret_cast<BYTE*>(&l_share), nullptr), 0u);
    // The SID ending in 1001 comes back as $Operator$, BA keeps its short form, and the SID that
    // matches no account stays as it is. The path is given in other letter case than the folder
    // was made with.
    Expect("acl", l_strDir,
           {{"D:\\data"}, 0, "D:(A;OICI;FA;;;BA)(D;;FW;;;$Operator$)(A;;FR;;;S-1-5-21-9-9-9-1)\n"});
    Expect("acl", l_strDir, {{"D:\\Missing"}, 1, ""});
    // A key that exists but has no access text to show succeeds with an empty line; a missing one
    // fails with 1 and prints nothing.
    Expect("acl", l_strDir, {{"HKLM\\SOFTWARE"}, 0, "\n"});
    Expect("acl", l_strDir, {{"HKLM\\SOFTWARE\\Missing"}, 1, ""});
    // The unlimited number of users is stored as the largest DWORD and shown as -1.
    Expect("shares", l_strDir, {{}, 0, "Data\tD:\\Data\tline data\t-1\t\n"});
}

} // namespace
