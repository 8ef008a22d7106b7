#pragma once
// [Ini Entries Needed]: ini entries of the machine software that must hold a value fitting
// the machine numbers: File<i>, Section<i>, Entry<i> and Value<i> (a list of value patterns).
// Found objects: 0 file pattern, 1 section pattern, 2 entry pattern, 3 the value pattern that
// fitted, 4 the actual value. Values are compared with case; an actual value containing "251"
// also fits after its '-' became '_' (that form is recorded).

#include "machineconfig/QVObjectFinder.h"

namespace MachineConfig {

class QVIniEntryFinder : public QVObjectFinder {
public:
    static constexpr std::uint32_t kFile = 0;
    static constexpr std::uint32_t kSection = 1;
    static constexpr std::uint32_t kEntry = 2;
    static constexpr std::uint32_t kValuePattern = 3;
    static constexpr std::uint32_t kValue = 4;

    explicit QVIniEntryFinder(const std::wstring& p_strIniFile)
        : QVObjectFinder(p_strIniFile, L"Ini Entries Needed") {}

    void LoadEntry(std::uint32_t p_nIndex) override;
    // kNoIniFile when the completed file does not exist; kFound (recorded) when the entry
    // fits the completed alternative; else kNotFound.
    std::uint32_t Evaluation(std::uint32_t p_nMachine, std::uint32_t p_nExtension) override;
    // Writes the value completed for the target numbers where it differs; a failed write is
    // logged with its code.
    void AdaptObjectName(const QVMachineNumbers& p_target,
                         const TargetVectorType& p_object) override;

private:
    std::wstring m_strFile;
    std::wstring m_strIniSection;
    std::wstring m_strEntry;
    std::wstring m_strValues;
    std::wstring m_strRealValue;
};

} // namespace MachineConfig
