#pragma once
// [Files Needed]: the files the machine software needs (File<i>, a list of file patterns).
// Found objects: 0 the pattern, 1 the name found. The adaptation moves each file found under
// the source numbers to the name the target numbers give it.

#include "machineconfig/QVObjectFinder.h"

#include <list>

namespace MachineConfig {

class QVMissingFileFinder : public QVObjectFinder {
public:
    static constexpr std::uint32_t kPattern = 0;
    static constexpr std::uint32_t kFileName = 1;

    explicit QVMissingFileFinder(const std::wstring& p_strIniFile)
        : QVObjectFinder(p_strIniFile, L"Files Needed") {}

    void LoadEntry(std::uint32_t p_nIndex) override;
    // kFound (and the object recorded) when the completed alternative exists, else kNotFound.
    // Without source numbers: err::IllegalFunctionException.
    std::uint32_t Evaluation(std::uint32_t p_nMachine, std::uint32_t p_nExtension) override;
    // Moves the file to its new name (its folder made), replacing a file of that name only by
    // the move itself: a failed move leaves both files as they were.
    void AdaptObjectName(const QVMachineNumbers& p_target,
                         const TargetVectorType& p_object) override;

protected:
    // Every file found first goes to a temporary name in its folder, then to its new name, so
    // that files that trade names (two machines swapping numbers) all arrive. A new name is
    // never given at the cost of another found file that could not move, or of one that
    // arrived there before; a file that cannot take its new name goes back to its old one.
    void AdaptFoundObjects(const QVMachineNumbers& p_target) override;

private:
    void MoveObjects(const QVMachineNumbers& p_target,
                     const std::list<TargetVectorType>& p_objects);

    std::wstring m_strFiles;
};

} // namespace MachineConfig
