#pragma once
// The computer-name component: [CD1_Setup] ComputerName of Computer.ini and the five registry
// places Windows keeps the name in. A name that is not empty in the ini is the PC's own; an
// empty one becomes the default name made from machine 1's type and number.
//
// Only a name Windows accepts reaches the registry: 1 to 63 letters, digits, '-' and '_', not
// digits only. The NetBIOS place (ComputerName\ComputerName, from which a boot makes the active
// name) takes its first 15 characters, as Windows does. A rename takes effect at the next boot.

#include "machineconfig/MachineConfigComponentInterface.h"

#include <string>

namespace MachineConfig {
class QVMachineNumbers;
}

namespace cfg {

class ComputerName : public MachineConfigComponentInterface {
public:
    static constexpr const wchar_t* kName = L"ComputerName";
    static constexpr size_t kMaxChars = 63;

    // The machine numbers belong to the configuration that made the component; they must
    // outlive it.
    explicit ComputerName(const MachineConfig::QVMachineNumbers* p_pMachineNumbers);

    // [CD1_Setup] ComputerName = the name. False (logged) when the file is not written.
    bool WriteToComputerIni(const std::wstring& p_strPath) override;
    // The name from [CD1_Setup] ComputerName (at most 259 characters); the default name when
    // that is empty or missing. Always true: the name is never left empty.
    bool ReadFromComputerIni(const std::wstring& p_strPath) override;
    // The name into the five registry places in order, missing keys made. A name Windows
    // refuses is logged and nothing is written. A place that cannot be written is logged with
    // its Win32 code and the others are still written; the result is then false.
    bool WriteToSystem() override;
    // The name of ComputerName\ComputerName (the one the next boot activates); empty and false
    // when it cannot be read.
    bool ReadFromSystem() override;
    // Takes over the other's name; it must be a ComputerName, else std::logic_error.
    void Copy(const MachineConfigComponentInterface& p_other) override;

    // "T-" and machine number 1 when that reads as a number below 1 (zero, negative or no
    // number), else "T-M", machine type 1, "-" and machine number 1.
    void MakeDefaultName();
    // MakeDefaultName, WriteToSystem, then WriteToComputerIni to the ini path. Raises
    // g_bRebootRequired when that renames the PC. A refused name writes nothing.
    bool ApplyDefaultName(const std::wstring& p_strIniPath);

    const std::wstring& GetComputerName() const { return m_strComputerName; }
    static bool IsValidComputerName(const std::wstring& p_strName);

private:
    std::wstring m_strComputerName;
    const MachineConfig::QVMachineNumbers* m_pMachineNumbers;
};

} // namespace cfg
