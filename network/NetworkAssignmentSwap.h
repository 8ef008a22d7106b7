#pragma once
// A configuration component that exchanges the values of pairs of [CD1_Setup] keys in the PC's
// own Computer.ini, once: for a replacement PC whose adapters serve the functions the other way
// round. The pairs come from [Quovane] SwapComponents:
//
//   SwapComponents=(NetworkDescription1,NetworkDescription2)(IpAddress1,IpAddress2)
//
// Each piece between parentheses that is two names (letters, digits and "_") joined by one
// comma is a pair; any other piece is ignored. [Quovane] Swapped=1 marks a file that has been
// swapped; it is never swapped again, whatever the value then says.

#include "machineconfig/MachineConfigComponentInterface.h"

#include <string>
#include <utility>
#include <vector>

namespace cfg {

class NetworkAssignmentSwap : public MachineConfigComponentInterface {
public:
    using KeyPair = std::pair<std::wstring, std::wstring>;

    NetworkAssignmentSwap();
    ~NetworkAssignmentSwap() override;

    // [Quovane] SwapComponents = the value. False, logged, when the file cannot be written.
    bool WriteToComputerIni(const std::wstring& p_strPath) override;
    // The value from [Quovane] SwapComponents (at most 254 characters; empty when missing).
    bool ReadFromComputerIni(const std::wstring& p_strPath) override;
    // The swap on the local Computer.ini (GetComputerIniPath), unless the value is empty, has
    // no pair, or the file is marked Swapped. The pairs are exchanged in order (a later pair
    // sees what an earlier one wrote); a pair whose first key is empty or missing is skipped.
    // The value, the exchanged keys and Swapped=1 go into the file in one write, so a failure
    // (false, logged) leaves the file as it was and the next restore tries again.
    bool WriteToSystem() override;
    // ReadFromComputerIni of the local Computer.ini.
    bool ReadFromSystem() override;
    // Takes the value of another NetworkAssignmentSwap; any other component is logged and
    // throws std::logic_error("Different Types!").
    void Copy(const MachineConfigComponentInterface& p_other) override;

    const std::wstring& GetValue() const { return m_strValue; }
    static std::vector<KeyPair> ParsePairs(const std::wstring& p_strValue);

private:
    std::wstring m_strValue;
};

} // namespace cfg
