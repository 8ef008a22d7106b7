#pragma once
// A PC for the scan and the apply of the local system: the whole-configuration PC with a panel
// that takes VGA, 800x600 at 60 and 75 Hz, 1024x768 and 1280x1024, and registry values the
// tests set as the PLC runtime, the runtime module and the drivers' installers would.

#include "machineconfig/QVTwinCatRegistry.h"
#include "tests/machineconfig/config/ConfigFixture.h"
#include "win/ui/Display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvtest {

class LocalSystemTest : public ConfigTest {
protected:
    static constexpr const char* kPanel =
        "[Display]\nModes=640x480x8@60; 800x600x16@60,75; 1024x768x16@60; 1280x1024x16@60\n";

    void SetUp() override { SetUpWith(std::string(kPanel) + "Mode=1024x768x16@60\n"); }

    // Writes a value as an installer does, the key made when missing.
    static void SetValue(const std::wstring& p_strKey, const wchar_t* p_pszName,
                         win::DWORD p_dwType, const std::vector<win::BYTE>& p_data) {
        win::HKEY l_hKey = nullptr;
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, p_strKey.c_str(), 0, nullptr,
                                      win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr,
                                      &l_hKey, nullptr),
                  0);
        EXPECT_EQ(win::RegSetValueEx(l_hKey, p_pszName, 0, p_dwType, p_data.data(),
                                     static_cast<win::DWORD>(p_data.size())),
                  0);
        win::RegCloseKey(l_hKey);
    }
    static void SetString(const std::wstring& p_strKey, const wchar_t* p_pszName,
                          const std::wstring& p_strValue, win::DWORD p_dwType = win::REG_SZ) {
        const auto* l_p = reinterpret_cast<const win::BYTE*>(p_strValue.c_str());
        SetValue(p_strKey, p_pszName, p_dwType,
                 std::vector<win::BYTE>(l_p, l_p + (p_strValue.size() + 1) * sizeof(wchar_t)));
    }
    static void SetDword(const std::wstring& p_strKey, const wchar_t* p_pszName, win::DWORD p_dw) {
        const auto* l_p = reinterpret_cast<const win::BYTE*>(&p_dw);
        SetValue(p_strKey, p_pszName, win::REG_DWORD, std::vector<win::BYTE>(l_p, l_p + 4));
    }
    // TwinCAT of that build; NC and PLC when p_bNc.
    static void InstallTwinCat(win::DWORD p_dwBuild, bool p_bNc) {
        SetDword(QVTwinCatRegistry::kSystemKey, L"Build", p_dwBuild);
        if (p_bNc) SetString(QVTwinCatRegistry::kDriversKey, L"TcNc", L"1");
    }
    static bool KeyExists(const std::wstring& p_strKey) {
        win::HKEY l_hKey = nullptr;
        if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, p_strKey.c_str(), 0, win::KEY_READ,
                              &l_hKey) != 0)
            return false;
        win::RegCloseKey(l_hKey);
        return true;
    }
    static std::wstring CurrentMode() { return win::display::Format(win::display::Current()); }
};

} // namespace qvtest
