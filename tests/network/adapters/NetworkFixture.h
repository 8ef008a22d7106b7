#pragma once
// The machine configuration's test machine, with a Computer.ini of the test's own.

#include "tests/machineconfig/MachineConfigFixture.h"

#include <string>

namespace qvtest {

class NetworkTest : public MachineConfigTest {
protected:
    // C:\Computer.ini holding [CD1_Setup] with these lines (each "Key=Value").
    void WriteSetup(const std::string& p_strLines) const {
        m_machine.WriteFile(L"C:\\Computer.ini", "[CD1_Setup]\r\n" + p_strLines);
    }
};

} // namespace qvtest
