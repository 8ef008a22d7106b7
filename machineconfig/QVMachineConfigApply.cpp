// A configuration (as a rule a backup's) applied to the running PC: its components, machine
// numbers, adapters and PLC address, cell-controller address, display and the PC's own files.

#include "machineconfig/QVMachineConfig.h"

#include "foundation/log/Log.h"
#include "foundation/registry/QVRegistryPool.h"
#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/IniKey.h"
#include "machineconfig/QVDisplayMode.h"

namespace {

// The size and colour depth behind one DisplayMode value. The members are DWORDs because
// SetDisplayMode copies them straight into the mode structure it hands to Windows.
struct Resolution {
    win::DWORD nWidth, nHeight, nBitsPerPel;
};

} // namespace

// An invalid configuration is turned away before anything is touched. After that there is no
// rollback, so false can also mean that some parts were written and others were not; the log names
// the failed steps.
bool QVMachineConfig::WriteToLocalSystem() {
    if (!m_bValid) {
        QV_LOG_ERROR(L"The configuration is not valid: nothing written to the local system");
        return false;
    }
    const std::wstring l_strIni = GetComputerIniPath();
    QV_LOG_MESSAGE(0, L"Writing the configuration to the local system, " + l_strIni);
    // Every step runs whatever an earlier one did; the result says whether all succeeded.
    bool l_bOk = true;
    // The step itself runs while the arguments are evaluated, so the lambda only records an
    // outcome. It captures by reference because a failure has to clear the function's own l_bOk.
    auto l_step = [&](bool p_bStepOk, const wchar_t* p_pszStep) {
        if (p_bStepOk) return;
        QV_LOG_ERROR(std::wstring(L"Writing to the local system: ") + p_pszStep + L" failed");
        l_bOk = false;
    };
    bool l_bComponents = true;
    // The call stands left of the &&, so a component that failed earlier does not keep the later
    // ones from being written.
    for (const auto& l_entry : m_Components)
        l_bComponents = l_entry.second->WriteToSystem() && l_bComponents;
    l_step(l_bComponents, L"the configuration components");
    l_step(WriteMachineNumbers(l_strIni), L"the machine numbers");
    l_step(WriteNetworkSettings(), L"the network settings");
    l_step(cfg::WriteIniKey(L"CellController", L"Address", m_strCellControllerAddress, l_strIni),
           L"the cell-controller address");
    l_step(m_Authentication.Write(l_strIni), L"the authentication");
    m_LastLocalBackup.Write(l_strIni);
    // The && skips DisplayMode when DisplayFreq could not be written; either failure counts as one
    // failed step.
    l_step(cfg::WriteIniKey(L"MachineConfig", L"DisplayFreq",
                            std::to_wstring(static_cast<int>(m_nDisplayFrequency)), l_strIni) &&
               cfg::WriteIniKey(L"MachineConfig", L"DisplayMode", std::to_wstring(m_nDisplayMode),
                                l_strIni),
           L"the display keys");
    // Comes after the keys, so Computer.ini already holds the configured values even when the
    // panel refuses the mode.
    l_step(SetDisplayMode(m_nDisplayFrequency, m_nDisplayMode), L"the display mode");
    // The profiles must be pointed at this PC's Computer.ini before Write.
    m_HiddenProfiles.SetIniFile(l_strIni);
    m_HiddenProfiles.Write();
    // Raised before the PC's files: Computer.dat's file error throws out of the last step, and
    // the PC has been changed by then all the same.
    g_bRebootRequired = true;
    l_step(WriteToComputerFile(), L"the PC's configuration files");
    return l_bOk;
}

// The adapters found in the registry go into Computer.ini first and the configuration's own last,
// so where both write the same key the configuration's value stays. The configuration's adapters
// also go into the registry in between. Each call stands left of its &&, so all of them run after
// a failure.
bool QVMachineConfig::WriteNetworkSettings() {
    QVNetworkAdapters l_live(&g_strComputerIniPath, QVRegistryPool::Instance());
    l_live.ScanRegistry();
    bool l_bOk = l_live.WriteComputerIni(g_strComputerIniPath);
    l_bOk = m_NetworkAdapters.WriteRegistry() && l_bOk;
    l_bOk = m_NetworkAdapters.WriteComputerIni(g_strComputerIniPath) && l_bOk;
    // The AmsNetId routes the PLC: never made up for a PC without the runtime, never from an
    // address that is none.
    const std::wstring l_strAddress = GetIpAddress(1);
    // A PC without the runtime and an unusable address both skip the AmsNetId without failing the
    // network step; only a failed SetAmsNetId does.
    if (!m_TwinCat.IsInstalled()) {
        QV_LOG_MESSAGE(0, L"TwinCAT is not installed: no AmsNetId written");
    } else if (!QVNetworkAdapters::IsUsableIpAddress(l_strAddress)) {
        QV_LOG_ERROR(L"The function-1 address \"" + l_strAddress +
                     L"\" is no IP address: the AmsNetId is left as it is");
    } else {
        l_bOk = SetAmsNetId(l_strAddress) && l_bOk;
    }
    return l_bOk;
}

// Mode -1 means leave the display alone and counts as success. Mode 0 forces 60 Hz whatever was
// passed, while 1 and 2 keep the caller's frequency: mode 2 with 75 asks for 1280x1024x16 at 75
// Hz.
bool QVMachineConfig::SetDisplayMode(std::uint32_t p_nFrequency, int p_nMode) {
    if (p_nMode == -1) return true;
    QVDisplayMode l_mode = QVDisplayMode::GetCurrent();
    // These starting values are mode 0's resolution, which is why its case sets only the
    // frequency.
    Resolution l_size{640, 480, 8};
    switch (p_nMode) {
    case 0:
        p_nFrequency = 60;
        break;
    case 1:
        l_size = {800, 600, 16};
        break;
    case 2:
        l_size = {1280, 1024, 16};
        break;
    default:
        // A damaged DisplayMode must not drop the panel to VGA.
        QV_LOG_ERROR(L"DisplayMode " + std::to_wstring(p_nMode) +
                     L" is none of -1 to 2: the display is left as it is");
        return false;
    }
    l_mode.dmPelsWidth = l_size.nWidth;
    l_mode.dmPelsHeight = l_size.nHeight;
    l_mode.dmBitsPerPel = l_size.nBitsPerPel;
    l_mode.dmDisplayFrequency = p_nFrequency;
    // Windows takes over only the members flagged here; the rest of the current mode copied above
    // is not part of the request.
    l_mode.dmFields =
        win::DM_PELSWIDTH | win::DM_PELSHEIGHT | win::DM_BITSPERPEL | win::DM_DISPLAYFREQUENCY;
    const std::wstring l_strMode =
        std::to_wstring(l_size.nWidth) + L"x" + std::to_wstring(l_size.nHeight) + L"x" +
        std::to_wstring(l_size.nBitsPerPel) + L" at " + std::to_wstring(p_nFrequency) + L" Hz";
    // CDS_TEST only asks whether the mode would be accepted, so a refusal leaves both the screen
    // and the stored settings as they were.
    const win::LONG l_nTest = win::ChangeDisplaySettings(&l_mode, win::CDS_TEST);
    if (l_nTest != win::DISP_CHANGE_SUCCESSFUL) {
        QV_LOG_ERROR(L"The panel does not take " + l_strMode + L" (" + std::to_wstring(l_nTest) +
                     L"): the display is left as it is");
        return false;
    }
    // CDS_UPDATEREGISTRY stores the mode so that it outlasts this session, and CDS_GLOBAL stores
    // it for all users instead of the current one.
    const win::LONG l_nResult =
        win::ChangeDisplaySettings(&l_mode, win::CDS_UPDATEREGISTRY | win::CDS_GLOBAL);
    // The mode takes effect only after a restart, so this counts as success and raises the reboot
    // flag.
    if (l_nResult == win::DISP_CHANGE_RESTART) {
        g_bRebootRequired = true;
        return true;
    }
    if (l_nResult == win::DISP_CHANGE_SUCCESSFUL) {
        QV_LOG_MESSAGE(0, L"Display set to " + l_strMode);
        return true;
    }
    QV_LOG_ERROR(L"The display was not set to " + l_strMode + L" (" + std::to_wstring(l_nResult) +
                 L")");
    return false;
}

// Empty without the runtime. A runtime type other than kRuntimePlc is shown as NC/PLC, so build
// 2304 gives either "TWinCAT PLC (2304)" or "TWinCAT NC/PLC (2304)".
std::wstring QVMachineConfig::GetTwinCatText() const {
    if (!m_TwinCat.IsInstalled()) return std::wstring();
    const std::wstring l_strBuild = std::to_wstring(static_cast<int>(m_TwinCat.GetBuild()));
    if (m_TwinCat.GetRuntimeType() == QVTwinCatRegistry::kRuntimePlc)
        return L"TWinCAT PLC (" + l_strBuild + L")";
    return L"TWinCAT NC/PLC (" + l_strBuild + L")";
}
