#pragma once
// A PC for whole machine configurations: the program ini naming C:\Computer.ini, settings paths
// made from it, two live adapters in machine.ini (A for the PLC network, B for the components),
// ".vbs" installers run by /bin/sh, the test's own log and the process-wide flags lowered.

#include "components/QVComponent.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/SettingsPaths.h"
#include "tests/machineconfig/MachineConfigFixture.h"
#include "win/Windows.h"

#include <string>

namespace qvtest {

class ConfigTest : public MachineConfigTest {
protected:
    static constexpr const wchar_t* kComputerIni = L"C:\\Computer.ini";
    static constexpr const wchar_t* kProgramIni = L"C:\\Quovane\\Quovane.ini";

    // p_strMore is added to machine.ini.
    void SetUp() override { SetUpWith(""); }
    void SetUpWith(const std::string& p_strMore) {
        m_machine.Reconfigure("[ScriptHosts]\nvbs=/bin/sh\n"
                              "[Adapter 1]\nName={SVC-1}\nDescription=Adapter A\n"
                              "Address=150.150.98.12\nMask=255.255.0.0\n"
                              "[Adapter 2]\nName={SVC-2}\nDescription=Adapter B\n"
                              "Address=172.16.17.1\n" +
                              p_strMore);
        MachineConfigTest::SetUp();
        QVRegistryPool::Instance().ClearAll();
        g_bComponentRebootRequired = false;
        ProgramIni("");
    }
    void TearDown() override {
        QVRegistryPool::Instance().ClearAll();
        g_bComponentRebootRequired = false;
        MachineConfigTest::TearDown();
    }

    // [Quovane] Computerini and the lines of p_strMore in the program ini; the paths again.
    void ProgramIni(const std::string& p_strMore,
                    const std::string& p_strComputerIni = "C:\\Computer.ini") {
        m_machine.WriteFile(kProgramIni,
                            "[Quovane]\r\nComputerini=" + p_strComputerIni + "\r\n" + p_strMore);
        InitSettingsPaths();
    }

    static std::wstring IniValue(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                                 const std::wstring& p_strPath) {
        wchar_t l_sz[512] = {};
        win::GetPrivateProfileString(p_pszSection, p_pszKey, L"<none>", l_sz, 512,
                                     p_strPath.c_str());
        return l_sz;
    }
};

} // namespace qvtest
