#pragma once
// A PC whose security settings a configuration restores: the security tests' machine (its own
// machine SID, the group "Operators" and the account "Operator"), the settings paths of a PC
// without a program ini (Computer.xml at c:\Computer.xml), a fresh registry pool, and the
// readers of what the restore left: accounts and their SIDs, Winlogon values, the profile.

#include "foundation/registry/QVRegistryPool.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/QVMachineConfig.h"
#include "machineconfig/security/QVLocalUserData.h"
#include "machineconfig/security/SCSid.h"
#include "tests/machineconfig/security/XmlFixture.h"
#include "tests/support/SqlDatabase.h"
#include "win/ini/AppProfile.h"
#include "win/text/Encoding.h"

#include <string>
#include <vector>

namespace qvtest {

class RestoreTest : public XmlTest {
public:
    static constexpr const wchar_t* kComputerXml = L"c:\\Computer.xml";
    static constexpr const wchar_t* kWinlogon =
        L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

    // A Users item with every child the section requires; an empty password leaves it out.
    static std::string User(const std::string& p_strName, const std::string& p_strPassword,
                            const std::string& p_strComment, bool p_bNeverDelete = false,
                            const std::string& p_strGroups = "Users") {
        return "    <" + p_strName + ">" +
               (p_strPassword.empty() ? "" : "<Password>" + p_strPassword + "</Password>") +
               "<Flags>UF_SCRIPT;UF_DONT_EXPIRE_PASSWD</Flags><Groups>" + p_strGroups +
               "</Groups><Comment>" + p_strComment +
               "</Comment><PasswordExpired>0</PasswordExpired>" +
               (p_bNeverDelete ? "<NeverDelete>1</NeverDelete>" : "") + "</" + p_strName + ">\r\n";
    }
    static std::string Users(const std::string& p_strItems) {
        return "  <Users>\r\n" + p_strItems + "  </Users>\r\n";
    }

    // The names of the local accounts, in the list's order.
    static std::vector<std::wstring> Accounts() {
        QVLocalUserData l_users;
        l_users.ReadLocalUsers();
        std::vector<std::wstring> l_names;
        for (l_users.First(); l_users.Next();) l_names.push_back(l_users.GetUserName());
        return l_names;
    }
    static std::wstring SidOf(const std::wstring& p_strName) {
        SCSid l_sid;
        return l_sid.LookupAccount(L"", p_strName) ? l_sid.ToString() : L"(none)";
    }
    static std::wstring CommentOf(const std::wstring& p_strName) {
        win::BYTE* l_p = nullptr;
        if (win::NetUserGetInfo(nullptr, p_strName.c_str(), 1, &l_p) != win::NERR_Success)
            return L"(none)";
        std::wstring l_str = reinterpret_cast<win::USER_INFO_1*>(l_p)->usri1_comment;
        win::NetApiBufferFree(l_p);
        return l_str;
    }
    static void MakeAccount(const wchar_t* p_pszName, const wchar_t* p_pszPassword) {
        win::USER_INFO_1 l_info = {};
        l_info.usri1_name = const_cast<wchar_t*>(p_pszName);
        l_info.usri1_password = const_cast<wchar_t*>(p_pszPassword);
        l_info.usri1_priv = win::USER_PRIV_USER;
        l_info.usri1_flags = win::UF_SCRIPT;
        ASSERT_EQ(win::NetUserAdd(nullptr, 1, reinterpret_cast<win::BYTE*>(&l_info), nullptr),
                  win::NERR_Success)
            << p_pszName;
    }
    // A Winlogon value; "(none)" when it cannot be read.
    static std::wstring Winlogon(const wchar_t* p_pszName) {
        std::wstring l_str = L"(none)";
        RegReadString(L"HKEY_LOCAL_MACHINE", kWinlogon, p_pszName, l_str);
        return l_str;
    }
    static std::wstring SecurityProfileValue() {
        return win::AppProfile().GetProfileString(L"Settings", L"Security", L"(none)");
    }

    // A configuration holding the settings text, restored onto this PC.
    static bool Restore(const std::string& p_strXml, win::HWND p_hProgress = nullptr) {
        QVMachineConfig l_config;
        l_config.SetSecurityDocument(win::text::Utf8ToWide(p_strXml));
        return l_config.RestoreSecuritySettings(p_hProgress);
    }

protected:
    void SetUp() override {
        XmlTest::SetUp();
        QVRegistryPool::Instance().ClearAll();
        InitSettingsPaths();
    }
    void TearDown() override {
        QVRegistryPool::Instance().ClearAll();
        XmlTest::TearDown();
    }

    // SQL on the machine's security store, for what the account functions cannot do (rename
    // a built-in account, give an account a chosen RID).
    void ChangeSecurityStore(const std::string& p_strSql) const {
        MakeSqlDatabase(m_machine.Root() + "/security.db", p_strSql);
    }
};

} // namespace qvtest
