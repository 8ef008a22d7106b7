#pragma once
// [Forbidden Files]: files that must not exist while a backup is made (File<i>, a list of file
// patterns), such as the lock files of a running PLC control. Nothing is recorded or adapted.

#include "machineconfig/QVObjectFinder.h"

namespace MachineConfig {

class QVForbiddenFileFinder : public QVObjectFinder {
public:
    explicit QVForbiddenFileFinder(const std::wstring& p_strIniFile)
        : QVObjectFinder(p_strIniFile, L"Forbidden Files") {}

    void LoadEntry(std::uint32_t p_nIndex) override;
    // kForbidden when the completed alternative exists, else kNotPresent.
    std::uint32_t Evaluation(std::uint32_t p_nMachine, std::uint32_t p_nExtension) override;
    void AdaptObjectName(const QVMachineNumbers&, const TargetVectorType&) override {}

protected:
    std::uint32_t NoVariationStatus() const override { return kNotPresent; }

private:
    std::wstring m_strFiles;
};

} // namespace MachineConfig
