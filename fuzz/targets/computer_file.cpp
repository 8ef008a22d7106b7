// A backup's Computer.ini and Computer.txt of any bytes (the input is both), read into a
// machine configuration as the restore reads them. What must hold: both names read; a touch
// type of 1 to 9 lists exactly one touch driver and any other none, also at a second read; the
// AmsNetId is the function-1 address and ".1.1"; and the ini's display, touch and UseZip keys,
// written back to the PC's Computer.ini, read the same.

#include "fuzz/support/FuzzMachine.h"
#include "foundation/settings/SettingsPaths.h"
#include "machineconfig/QVMachineConfig.h"

#include <filesystem>
#include <string>

namespace {

const wchar_t* const kIni = L"C:\\Fuzz\\Info\\Computer.ini";
const wchar_t* const kTxt = L"C:\\Fuzz\\PLC\\Computer.txt";
const wchar_t* const kOut = L"C:\\Fuzz\\Out\\Computer.ini";

// The touch components and what follows from the touch type.
void CheckTouch(const QVMachineConfig& p_config) {
    std::uint32_t l_nTouch = 0;
    for (const QVComponent& l_component : p_config.GetInstalledComponents()) {
        if (l_component.GetType() != QVMachineConfig::kTouchComponent) continue;
        ++l_nTouch;
        QVFUZZ_CHECK(l_component.GetItemNo() == p_config.GetTouchType(),
                     "a touch component of another item than the touch type");
    }
    const bool l_bDriver = p_config.GetTouchType() >= 1 &&
                           p_config.GetTouchType() <= QVMachineConfig::kMaxTouchType;
    QVFUZZ_CHECK(l_nTouch == (l_bDriver ? 1u : 0u), "not one touch driver for its touch type");
    QVFUZZ_CHECK(p_config.IsTouchInstalled() == l_bDriver, "touch installed without a driver");
}

void CheckRead(QVMachineConfig& p_config, const wchar_t* p_pszFile) {
    QVFUZZ_CHECK(p_config.ReadFromComputerFile(p_pszFile) && p_config.IsValid(),
                 "a Computer.ini or Computer.txt was not read");
    CheckTouch(p_config);
    const std::wstring l_strAddress = p_config.GetIpAddress(1);
    QVFUZZ_CHECK(p_config.GetAmsNetIdText() ==
                     (l_strAddress.empty() ? std::wstring() : l_strAddress + L".1.1"),
                 "the AmsNetId is not the function-1 address");
}

std::wstring Keys(const QVMachineConfig& p_config) {
    return std::to_wstring(p_config.GetDisplayFrequency()) + L"|" +
           std::to_wstring(p_config.GetDisplayMode()) + L"|" +
           std::to_wstring(p_config.GetTouchType()) + L"|" + (p_config.IsUseZip() ? L"1" : L"0");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine();
    g_strComputerIniPath = kOut;
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    l_machine.WriteFile(kIni, l_strBytes);
    l_machine.WriteFile(kTxt, l_strBytes);
    std::filesystem::remove(l_machine.HostPath(kOut));
    l_machine.MakeDir(L"C:\\Fuzz\\Out");

    QVMachineConfig l_config;
    CheckRead(l_config, kTxt);
    CheckRead(l_config, kIni);
    const std::wstring l_strKeys = Keys(l_config);
    const size_t l_nComponents = l_config.GetInstalledComponents().size();
    CheckRead(l_config, kIni);
    QVFUZZ_CHECK(Keys(l_config) == l_strKeys &&
                     l_config.GetInstalledComponents().size() == l_nComponents,
                 "a second read gives another configuration");

    l_config.WriteToComputerFile();
    QVMachineConfig l_again;
    CheckRead(l_again, kOut);
    QVFUZZ_CHECK(Keys(l_again) == l_strKeys, "the display, touch or UseZip keys do not read back");
    return 0;
}
