// The PC's addresses: a new address for an adapter function, and the PLC addresses that follow
// the function-1 address.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/log/Log.h"
#include "foundation/registry/CRegistry.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/ErrorText.h"
#include "machineconfig/QVComputerTxt.h"
#include "win/fs/FileOps.h"
#include "win/fs/FileTypes.h"
#include "win/text/Numbers.h"

namespace {

const wchar_t* const kHklm = L"HKEY_LOCAL_MACHINE";

} // namespace

bool QVMachineConfig::SetIpAddress(const std::wstring& p_strAddress,
                                   cfg::AdapterFunction p_nFunction) {
    if (p_strAddress.empty()) return false;
    std::wstring l_strAddress = p_strAddress;
    if (l_strAddress.find(L'.') == std::wstring::npos) l_strAddress = kHostPrefix + l_strAddress;
    // The text goes into the registry, Computer.ini and the PLC's AmsNetId: only an address.
    if (!QVNetworkAdapters::IsUsableIpAddress(l_strAddress)) {
        QV_LOG_ERROR(L"\"" + p_strAddress + L"\" is no IP address: nothing changed");
        return false;
    }
    if (!m_NetworkAdapters.HasFunction(p_nFunction)) {
        QV_LOG_ERROR(L"No adapter serves function " + std::to_wstring(p_nFunction) +
                     L": nothing changed");
        return false;
    }
    QV_LOG_MESSAGE(0, L"Function " + std::to_wstring(p_nFunction) + L" gets " + l_strAddress);
    bool l_bOk = m_NetworkAdapters.SetIpAddress(p_nFunction, l_strAddress);
    // The route the adapters' readers take (the live scan assigns functions by this file).
    l_bOk = m_NetworkAdapters.WriteComputerIni(g_strComputerIniPath) && l_bOk;
    // The PLC addresses and the station number are those of the function-1 adapter.
    if (p_nFunction != 1) return l_bOk;
    if (m_TwinCat.IsInstalled()) l_bOk = SetAmsNetId(l_strAddress) && l_bOk;
    if (m_bRuntimeModuleInstalled) {
        const std::wstring l_strId = l_strAddress + L".1.1";
        const win::LONG l_nError = QVRegistryPool::Instance().WithKey(
            kHklm, kRuntimeModulePlcKey, win::KEY_ALL_ACCESS,
            [&](CRegistry& p_key) { return p_key.SetStringValue(L"AmsNetId", l_strId) != 0; });
        if (l_nError == 0) {
            g_bRebootRequired = true;
        } else {
            QV_LOG_ERROR(std::wstring(L"Cannot write ") + kHklm + L"\\" + kRuntimeModulePlcKey +
                         L" AmsNetId: " + cfg::Win32ErrorText(static_cast<win::DWORD>(l_nError)));
            l_bOk = false;
        }
    }
    return WriteStationNumber(l_strAddress) && l_bOk;
}

bool QVMachineConfig::SetAmsNetId(const std::wstring& p_strAddress) {
    if (!m_TwinCat.WriteAmsNetId(QVTwinCatRegistry::AmsNetIdOf(p_strAddress))) return false;
    g_bRebootRequired = true;
    return true;
}

bool QVMachineConfig::ScanRuntimeModule() {
    std::wstring l_strLanguage;
    m_bRuntimeModuleInstalled = RegReadString(kHklm, kRuntimeModuleKey, L"Language", l_strLanguage);
    return m_bRuntimeModuleInstalled;
}

bool QVMachineConfig::WriteStationNumber(const std::wstring& p_strAddress) const {
    const std::wstring l_strPath = ReadProgramIniValue(L"Computertxt", L"c:\\Computer.txt");
    // Never made here: only a PC that has the older file keeps it up to date.
    if (win::GetFileAttributes(l_strPath.c_str()) == win::INVALID_FILE_ATTRIBUTES) return true;
    QVComputerTxt l_txt;
    if (!l_txt.Read(l_strPath)) {
        QV_LOG_ERROR(L"Cannot read " + l_strPath + L": station number not written");
        return false;
    }
    l_txt.SetStationNumber(win::_wtoi(QVNetworkAdapters::GetLastOctet(p_strAddress).c_str()));
    const win::DWORD l_dwError = l_txt.Write(l_strPath);
    if (l_dwError == 0) return true;
    QV_LOG_ERROR(L"Cannot write " + l_strPath + L": " + cfg::Win32ErrorText(l_dwError));
    return false;
}
