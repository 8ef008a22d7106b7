#pragma once
// The object finders' machine: the program ini at C:\Quovane\Quovane.ini and machine numbers
// read from a Computer.ini as the test writes it, so that they may hold any text.

#include "machineconfig/QVMachineNumbers.h"
#include "tests/machineconfig/MachineConfigFixture.h"
#include "tests/support/SqlDatabase.h"
#include "win/text/Encoding.h"

#include <string>
#include <vector>

namespace qvtest {

struct MachineText {
    const char* type;
    const char* number;
};

class FinderTest : public MachineConfigTest {
protected:
    static constexpr const wchar_t* kProgramIni = L"C:\\Quovane\\Quovane.ini";

    void ProgramIni(const std::string& p_strText) { m_machine.WriteFile(kProgramIni, p_strText); }

    // The numbers of a Computer.ini with these machines and type extensions.
    MachineConfig::QVMachineNumbers Numbers(const std::vector<MachineText>& p_machines,
                                            const std::vector<std::string>& p_extensions = {}) {
        std::string l_str = "[CD1_Setup]\r\nRtsCount=" + std::to_string(p_machines.size()) + "\r\n";
        for (size_t l_n = 0; l_n < p_machines.size(); ++l_n)
            l_str += "MachineType" + std::to_string(l_n + 1) + "=" + p_machines[l_n].type +
                     "\r\nMachineNumber" + std::to_string(l_n + 1) + "=" + p_machines[l_n].number +
                     "\r\n";
        l_str += "[MachineTypeExtensions]\r\nAdministratedMachines=" +
                 std::to_string(p_extensions.size()) + "\r\n";
        for (size_t l_n = 0; l_n < p_extensions.size(); ++l_n)
            l_str += "Extension" + std::to_string(l_n + 1) + "=" + p_extensions[l_n] + "\r\n";
        const std::wstring l_strPath = L"C:\\Numbers" + std::to_wstring(++m_nNumbers) + L".ini";
        m_machine.WriteFile(l_strPath, l_str);
        MachineConfig::QVMachineNumbers l_numbers;
        l_numbers.SetIniFile(l_strPath);
        l_numbers.Read();
        return l_numbers;
    }

    int m_nNumbers = 0;
};

} // namespace qvtest
