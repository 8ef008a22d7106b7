#pragma once
// The security tests' machine: its own machine SID, so SID texts can be written out, a local
// group "Operators" and an account "Operator" in it; and readers of what Windows then holds.

#include "machineconfig/security/SC.h"
#include "tests/machineconfig/MachineConfigFixture.h"
#include "win/core/Memory.h"
#include "win/security/FileSecurity.h"
#include "win/security/NetUser.h"
#include "win/security/Sddl.h"

#include <string>

namespace qvtest {

constexpr const char* kSecurityIni = "[Security]\nMachineSid=S-1-5-21-11-22-33\n";

class SecurityTest : public MachineConfigTest {
public:
    // The DACL of a file or key object as text; "error N" when it cannot be read.
    static std::wstring Dacl(const std::wstring& p_strObject,
                             win::SE_OBJECT_TYPE p_type = win::SE_FILE_OBJECT);
    static std::wstring DescriptorText(win::PSECURITY_DESCRIPTOR p_pSd);

protected:
    void SetUp() override {
        MachineConfigTest::SetUp();
        m_machine.Reconfigure(kSecurityIni);
        win::LOCALGROUP_INFO_1 l_group = {const_cast<wchar_t*>(L"Operators"),
                                          const_cast<wchar_t*>(L"line operators")};
        ASSERT_EQ(
            win::NetLocalGroupAdd(nullptr, 1, reinterpret_cast<win::BYTE*>(&l_group), nullptr), 0u);
        ASSERT_TRUE(SC::AddUser(L"Operator", std::wstring(L"Line-7"), L"", L"Operators", L"", L""));
    }
};

inline std::wstring SecurityTest::Dacl(const std::wstring& p_strObject,
                                       win::SE_OBJECT_TYPE p_type) {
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

} // namespace qvtest
