/*
 * Prepares a Windows-like test machine with predictable SIDs, one local group and one account in
 * it, before each test. The static readers then ask the win layer what it holds and turn the
 * answer into plain text or a list, so that a test can compare a whole DACL, share or set of
 * rights with one literal. Dacl and ShareDescription both pass their descriptor through
 * DescriptorText, which gives files, keys and shares the same spelling. Text is copied into C++
 * strings before the API's own memory is released.
 */
#pragma once
// The security tests' machine: its own machine SID, so SID texts can be written out, a local
// group "Operators" and an account "Operator" in it; and readers of what Windows then holds.

#include "machineconfig/security/SC.h"
#include "tests/machineconfig/MachineConfigFixture.h"
#include "win/core/Handles.h"
#include "win/core/Memory.h"
#include "win/security/FileSecurity.h"
#include "win/security/Lookup.h"
#include "win/security/Lsa.h"
#include "win/security/NetShare.h"
#include "win/security/NetUser.h"
#include "win/security/Sddl.h"
#include "win/security/Token.h"

#include <string>
#include <vector>

namespace qvtest {

// Ends in a newline so that a test can append more keys of the same section, such as
// MinPasswordLength=6, or open a new one such as [Machine].
constexpr const char* kSecurityIni = "[Security]\nMachineSid=S-1-5-21-11-22-33\n";

class SecurityTest : public MachineConfigTest {
public:
    // The DACL of a file or key object as text; "error N" when it cannot be read.
    static std::wstring Dacl(const std::wstring& p_strObject,
                             win::SE_OBJECT_TYPE p_type = win::SE_FILE_OBJECT);
    // Writes the DACL part alone, without owner or group; "(invalid)" when the descriptor does not
    // convert.
    static std::wstring DescriptorText(win::PSECURITY_DESCRIPTOR p_pSd);
    // "path remark max-uses DACL" of a share; "(none)" when there is no such share.
    static std::wstring ShareDescription(const wchar_t* p_pszName);
    // The account rights the account holds.
    static std::vector<std::wstring> RightsOf(const wchar_t* p_pszAccount);
    // Whether the account logs on with that password.
    static bool LogsOn(const wchar_t* p_pszUser, const wchar_t* p_pszPassword);

protected:
    void SetUp() override {
        MachineConfigTest::SetUp();
        m_machine.Reconfigure(kSecurityIni);
        // The order of creation fixes the SIDs that tests spell out: the group comes first and
        // ends in 1001, the account follows with 1002. AddUser also needs the group to exist, as
        // it is told to join it.
        win::LOCALGROUP_INFO_1 l_group = {const_cast<wchar_t*>(L"Operators"),
                                          const_cast<wchar_t*>(L"line operators")};
        ASSERT_EQ(
            win::NetLocalGroupAdd(nullptr, 1, reinterpret_cast<win::BYTE*>(&l_group), nullptr), 0u);
        ASSERT_TRUE(SC::AddUser(L"Operator", std::wstring(L"Line-7"), L"", L"Operators", L"", L""));
    }
};

inline std::wstring SecurityTest::Dacl(const std::wstring& p_strObject,
                                       win::SE_OBJECT_TYPE p_type) {
    // The DACL pointer leads into the descriptor's own block, so freeing l_pSd releases both. An
    // object that was given no DACL reads as an empty text, which tests use to show that it was
    // left alone.
    win::PSECURITY_DESCRIPTOR l_pSd = nullptr;
    win::PACL l_pDacl = nullptr;
    if (win::DWORD l_dw =
            win::GetNamedSecurityInfo(p_strObject.c_str(), p_type, win::DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &l_pDacl, nullptr, &l_pSd))
        return L"error " + std::to_wstring(l_dw);
    std::wstring l_str = DescriptorText(l_pSd);
    win::LocalFree(l_pSd);
    return l_str;
}

inline std::wstring SecurityTest::DescriptorText(win::PSECURITY_DESCRIPTOR p_pSd) {
    wchar_t* l_psz = nullptr;
    if (!win::ConvertSecurityDescriptorToStringSecurityDescriptor(
            p_pSd, win::SDDL_REVISION_1, win::DACL_SECURITY_INFORMATION, &l_psz, nullptr))
        return L"(invalid)";
    std::wstring l_str = l_psz;
    win::LocalFree(l_psz);
    return l_str;
}

inline std::wstring SecurityTest::ShareDescription(const wchar_t* p_pszName) {
    win::BYTE* l_p = nullptr;
    if (win::NetShareGetInfo(nullptr, p_pszName, 502, &l_p) != win::NERR_Success) return L"(none)";
    auto* l_pInfo = reinterpret_cast<win::SHARE_INFO_502*>(l_p);
    // The DWORD is cast to int so that the unlimited value 0xFFFFFFFF prints as -1, the number
    // SetShare was given. Path, remark and descriptor all lie in the buffer, so the text must be
    // complete before that is freed.
    std::wstring l_str = std::wstring(l_pInfo->shi502_path) + L" " + l_pInfo->shi502_remark + L" " +
                         std::to_wstring(static_cast<int>(l_pInfo->shi502_max_uses)) + L" " +
                         DescriptorText(l_pInfo->shi502_security_descriptor);
    win::NetApiBufferFree(l_p);
    return l_str;
}

inline std::vector<std::wstring> SecurityTest::RightsOf(const wchar_t* p_pszAccount) {
    win::LSA_HANDLE l_hPolicy = SC::OpenPolicy();
    win::BYTE l_sid[win::SECURITY_MAX_SID_SIZE];
    win::DWORD l_cbSid = sizeof l_sid, l_cchDomain = 64;
    wchar_t l_szDomain[64];
    win::SID_NAME_USE l_use;
    win::LookupAccountName(nullptr, p_pszAccount, l_sid, &l_cbSid, l_szDomain, &l_cchDomain,
                           &l_use);
    win::LSA_UNICODE_STRING* l_pRights = nullptr;
    win::ULONG l_nCount = 0;
    std::vector<std::wstring> l_names;
    // An account without rights makes this call fail instead of reporting a count of 0, so another
    // status simply leaves the list empty. Length counts bytes, hence the division:
    // SeServiceLogonRight has a Length of 19 * sizeof(wchar_t).
    if (win::LsaEnumerateAccountRights(l_hPolicy, l_sid, &l_pRights, &l_nCount) ==
        win::STATUS_SUCCESS)
        for (win::ULONG l_n = 0; l_n < l_nCount; ++l_n)
            l_names.emplace_back(l_pRights[l_n].Buffer, l_pRights[l_n].Length / sizeof(wchar_t));
    win::LsaFreeMemory(l_pRights);
    win::LsaClose(l_hPolicy);
    return l_names;
}

inline bool SecurityTest::LogsOn(const wchar_t* p_pszUser, const wchar_t* p_pszPassword) {
    win::HANDLE l_hToken = nullptr;
    if (!win::LogonUser(p_pszUser, nullptr, p_pszPassword, win::LOGON32_LOGON_INTERACTIVE,
                        win::LOGON32_PROVIDER_DEFAULT, &l_hToken))
        return false;
    // Only the success of the logon matters; the token it opened belongs to the caller and is
    // closed at once.
    win::CloseHandle(l_hToken);
    return true;
}

} // namespace qvtest
