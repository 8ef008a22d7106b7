// The configuration of the running PC: display, PLC runtime, runtime module, visualisation,
// touch driver, adapters, machine data, service pack, security settings and the components.

#include "machineconfig/QVMachineConfig.h"

#include "components/QVComponentTouch.h"
#include "foundation/error/QVErrorInternal.h"
#include "foundation/log/Log.h"
#include "foundation/registry/RegistryValues.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/Paths.h"
#include "machineconfig/QVDisplayMode.h"
#include "win/ini/PrivateProfile.h"
#include "win/machine/Environment.h"
#include "win/machine/System.h"
#include "win/text/Encoding.h"

#include <cwchar>

namespace {

const wchar_t* const kHklm = L"HKEY_LOCAL_MACHINE";
const wchar_t* const kServicesKey = L"SYSTEM\\CurrentControlSet\\Services\\";

bool HasPrefix(const std::wstring& p_str, const wchar_t* p_pszPrefix) {
    const std::wstring l_strPrefix = p_pszPrefix;
    return p_str.size() >= l_strPrefix.size() &&
           win::text::EqualNoCase(p_str.substr(0, l_strPrefix.size()), l_strPrefix);
}

// The file a driver's ImagePath names, found as the service loader finds it: variables
// expanded (the value is REG_EXPAND_SZ), "\SystemRoot\" the Windows folder, "\??\" before a
// full path dropped; the path itself, else below the Windows folder. Empty when neither exists.
std::wstring FindDriverImage(const std::wstring& p_strImagePath) {
    std::wstring l_strPath = win::env::Expand(p_strImagePath);
    const std::wstring l_strWindows = win::sys::WindowsDirectory();
    if (HasPrefix(l_strPath, L"\\SystemRoot\\"))
        l_strPath = l_strWindows + l_strPath.substr(std::wcslen(L"\\SystemRoot"));
    else if (HasPrefix(l_strPath, L"\\??\\"))
        l_strPath = l_strPath.substr(std::wcslen(L"\\??\\"));
    if (IsFile(l_strPath)) return l_strPath;
    const std::wstring l_strBelow = l_strWindows + L"\\" + l_strPath;
    return IsFile(l_strBelow) ? l_strBelow : std::wstring();
}

} // namespace

void QVMachineConfig::ScanLocalSystem() {
    const std::wstring l_strIni = GetComputerIniPath();
    QV_LOG_MESSAGE(0, L"Scanning the local system, " + l_strIni);
    m_MachineNumbers.SetIniFile(l_strIni);
    m_MachineNumbers.Read();
    m_ObjectFinderSuite.SetIniFile(l_strIni);
    m_ObjectFinderSuite.ReadMachineNumbers();
    // The PC's own components only: a scan lists what it finds, not what an earlier read had.
    m_InstalledComponents.clear();
    m_bTouchInstalled = false;
    m_bPreInstalled = false;
    m_bServicepackFound = false;

    ScanDisplay();
    ScanRuntimeModule();
    m_strAmsNetId = QVTwinCatRegistry::TextOf(m_TwinCat.ReadAmsNetId());
    if (IsDirectory(L"C:\\VisiWin") && IsDirectory(L"C:\\Panoview")) {
        QVComponent l_visualisation;
        l_visualisation.SetType(kVisualisationComponent);
        m_InstalledComponents.push_back(l_visualisation);
    }
    ScanTouchDriver();
    // A set of this scan alone: the earlier read's records and station number would stay.
    m_NetworkAdapters.Clear();
    m_NetworkAdapters.ScanRegistry();

    bool l_bFound = false;
    if (IsFile(l_strIni) &&
        win::GetPrivateProfileInt(L"CD1_Setup", L"RtsCount", 0, l_strIni.c_str()) != 0) {
        ReadMachineNumbers(l_strIni);
        m_bPreInstalled =
            win::GetPrivateProfileInt(L"CD1_Setup", L"PreInstalled", 0, l_strIni.c_str()) == 1;
        l_bFound = true;
    } else if (IsFile(ReadProgramIniValue(L"Computertxt", L"c:\\Computer.txt"))) {
        // Its machine numbers came with the first read, through the Computer.txt fall-back.
        l_bFound = true;
    } else {
        QVErrorInternal(QV_LOG_POSITION() + L": no machine data: neither " + l_strIni +
                            L" with RtsCount nor a Computer.txt",
                        0);
    }
    if (l_bFound)
        ScanServicepackFolder(ReadProgramIniValue(L"ServicepackDir", L"c:\\Servicepacks"));
    l_bFound = ReadSecurityDocument(g_strComputerXmlPath) && l_bFound;

    m_bUseZip = win::GetPrivateProfileInt(L"Quovane", L"UseZip", 0, l_strIni.c_str()) != 0;
    for (const auto& l_entry : m_Components) l_entry.second->ReadFromSystem();
    m_Authentication.Read(l_strIni);
    m_LastLocalBackup.Read(l_strIni);
    m_bValid = l_bFound;
}

void QVMachineConfig::ScanDisplay() {
    const QVDisplayMode l_mode = QVDisplayMode::GetCurrent();
    struct Size {
        win::DWORD nWidth, nHeight;
        int nMode;
    };
    static const Size kModes[] = {{640, 480, 0}, {800, 600, 1}, {1280, 1024, 2}};
    // Another resolution keeps the mode as it was: a restore then leaves that screen alone.
    for (const Size& l_size : kModes)
        if (l_mode.dmPelsWidth == l_size.nWidth && l_mode.dmPelsHeight == l_size.nHeight)
            m_nDisplayMode = l_size.nMode;
    m_nDisplayFrequency = l_mode.dmDisplayFrequency;
}

void QVMachineConfig::ScanTouchDriver() {
    QVComponentTouch l_touch;
    l_touch.SetType(kTouchComponent);
    m_nTouchType = 0;
    const int l_nCount = QVComponent::GetItemCount(l_touch.GetSection());
    // Every item is tried: the last that fits names the touch type.
    for (int l_nItem = 1; l_nItem <= l_nCount; ++l_nItem) {
        l_touch.SetItemNo(static_cast<unsigned>(l_nItem));
        const std::wstring l_strDriver = l_touch.GetDriver();
        if (l_strDriver.empty()) continue;
        const std::wstring l_strKey = kServicesKey + l_strDriver;
        QV_LOG_MESSAGE(0, L"Touch driver " + std::to_wstring(l_nItem) + L": " + l_strKey);
        std::wstring l_strImagePath;
        if (!RegReadString(kHklm, l_strKey, L"ImagePath", l_strImagePath)) continue;
        const std::wstring l_strFile = FindDriverImage(l_strImagePath);
        if (l_strFile.empty()) continue;
        QV_LOG_MESSAGE(0, L"Touch driver image " + l_strFile);
        if (l_touch.GetScreenCount() != l_touch.GetRegistryScreenCount()) continue;
        m_bTouchInstalled = true;
        m_InstalledComponents.push_back(l_touch);
        m_nTouchType = static_cast<std::uint32_t>(l_nItem);
    }
}
