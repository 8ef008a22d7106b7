#pragma once
// [DBase Entries Needed]: fields of the recipe database that must hold a value fitting the
// machine numbers: File<i>, Table<i>, Field<i>, Row<i> (from 1) and Value<i> (a list of value
// patterns). Found objects: 0 file pattern, 1 table pattern, 2 field pattern, 3 row pattern,
// 4 the value pattern that fitted, 5 the actual value. A value that fits only after its '-'
// became '_' (it contains "251") counts as found but is not recorded: the machine software's
// database keeps its own form, so it is not adapted.

#include "machineconfig/QVObjectFinder.h"

namespace MachineConfig {

class QVDBaseEntryFinder : public QVObjectFinder {
public:
    static constexpr std::uint32_t kFile = 0;
    static constexpr std::uint32_t kTable = 1;
    static constexpr std::uint32_t kField = 2;
    static constexpr std::uint32_t kRow = 3;
    static constexpr std::uint32_t kValuePattern = 4;
    static constexpr std::uint32_t kValue = 5;

    explicit QVDBaseEntryFinder(const std::wstring& p_strIniFile)
        : QVObjectFinder(p_strIniFile, L"DBase Entries Needed") {}

    void LoadEntry(std::uint32_t p_nIndex) override;
    // kFound when the field fits the completed alternative, kNotFound when it does not or the
    // database does not read (missing, locked, damaged, no such table, field or row).
    std::uint32_t Evaluation(std::uint32_t p_nMachine, std::uint32_t p_nExtension) override;
    // Writes the value completed for the target numbers where it differs ("Unable to write
    // database!" logged when that fails).
    void AdaptObjectName(const QVMachineNumbers& p_target,
                         const TargetVectorType& p_object) override;

    // The actual value of the field for machine m and extension e; false when it does not
    // read. Every name, the file's too, is completed.
    bool ReadValue(std::uint32_t p_nMachine, std::uint32_t p_nExtension);

private:
    std::wstring m_strFile;
    std::wstring m_strTable;
    std::wstring m_strField;
    std::wstring m_strRow;
    std::wstring m_strValues;
    std::wstring m_strRealValue;
};

} // namespace MachineConfig
