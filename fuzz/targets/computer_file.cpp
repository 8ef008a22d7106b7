// A backup's Computer.ini and Computer.txt of any bytes (the input is both), read into a
// machine configuration as the restore reads them. What must hold: both names read; a touch
// type of 1 to 9 lists exactly one touch driver and any other none; the AmsNetId is the
// function-1 address and ".1.1"; and a second read gives the same configuration. (Writing it
// back is left to the tests: its adapter keys, one file replacement each, would cut the
// fuzzer to a few inputs a second.)

#include "fuzz/support/FuzzMachine.h"
#include "machineconfig/QVMachineConfig.h"

#include <string>

namespace {

const wchar_t* const kIni = L"C:\\Fuzz\\Info\\Computer.ini";
const wchar_t* const kTxt = L"C:\\Fuzz\\PLC\\Computer.txt";

// The touch components and what follows from the touch type.
void CheckTouch(const QVMachineConfig& p_config) {
    std::uint32_t l_nTouch = 0;
    for (const QVComponent& l_component : p_config.GetInstalledComponents()) {
        if (l_component.GetType() != QVMachineConfig::kTouchComponent) continue;
        ++l_nTouch;
        QVFUZZ_CHECK(l_component.GetItemNo() == p_config.GetTouchType(),
                     "a touch component of another item than the touch type");
    }
    const bool l_bDriver =
        p_config.GetTouchType() >= 1 && p_config.GetTouchType() <= QVMachineConfig::kMaxTouchType;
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

std::wstring Fields(const QVMachineConfig& p_config) {
    return std::to_wstring(p_config.GetDisplayFrequency()) + L"|" +
           std::to_wstring(p_config.GetDisplayMode()) + L"|" +
           std::to_wstring(p_config.GetTouchType()) + L"|" + (p_config.IsUseZip() ? L"1" : L"0") +
           L"|" + std::to_wstring(p_config.GetMachineNumbers().GetCount()) + L"|" +
           p_config.GetMachineNumber(0) + L"|" + p_config.GetAmsNetIdText() + L"|" +
           p_config.GetCellControllerAddress() + L"|" +
           std::to_wstring(p_config.GetInstalledComponents().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine();
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    l_machine.WriteFile(kIni, l_strBytes);
    l_machine.WriteFile(kTxt, l_strBytes);

    QVMachineConfig l_config;
    CheckRead(l_config, kTxt);
    CheckRead(l_config, kIni);
    const std::wstring l_strFields = Fields(l_config);
    CheckRead(l_config, kIni);
    QVFUZZ_CHECK(Fields(l_config) == l_strFields, "a second read gives another configuration");
    return 0;
}
