#pragma once
// A configuration component: one setting of a machine configuration that knows how to read
// and write itself in a Computer.ini-format file and on the running PC. The configuration keeps
// its components in a map under their names and visits them in name order.
//
// The four read and write operations say whether they succeeded; what failed is logged by the
// component, so a caller that applies many of them can collect the failures.

#include <string>

namespace cfg {

class MachineConfigComponentInterface {
public:
    explicit MachineConfigComponentInterface(const std::wstring& p_strName);
    virtual ~MachineConfigComponentInterface();

    // The component's keys into the Computer.ini-format file at the path.
    virtual bool WriteToComputerIni(const std::wstring& p_strPath) = 0;
    // The component's keys from such a file (the PC's own or a backup's).
    virtual bool ReadFromComputerIni(const std::wstring& p_strPath) = 0;
    // Applies the component to this PC (registry, local files).
    virtual bool WriteToSystem() = 0;
    // Takes the component's state from this PC.
    virtual bool ReadFromSystem() = 0;
    // Takes over the other component's values. The base body, which an override calls first
    // for the type test, logs and throws std::logic_error("Different Types!") when the other
    // has another name; this component is then unchanged.
    virtual void Copy(const MachineConfigComponentInterface& p_other) = 0;

    std::wstring GetName() const { return m_strName; }

private:
    const std::wstring m_strName;
};

} // namespace cfg
