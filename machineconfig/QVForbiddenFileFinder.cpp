/*
 * Splits an entry's file list into alternatives and reports the current one as forbidden when its
 * name, completed with the source machine numbers, exists on disk.
 */
#include "machineconfig/QVForbiddenFileFinder.h"

#include "foundation/util/Paths.h"

namespace MachineConfig {

void QVForbiddenFileFinder::LoadEntry(std::uint32_t p_nIndex) {
    m_strFiles = ReadEntryKey(L"File", p_nIndex);
    m_alternatives.Split(m_strFiles);
}

std::uint32_t QVForbiddenFileFinder::Evaluation(std::uint32_t p_nMachine,
                                                std::uint32_t p_nExtension) {
    const std::wstring l_strName =
        CompleteEntry(m_strCurrentVariation, p_nMachine, p_nExtension, SourceNumbers());
    // A name that completes to nothing counts as not present.
    return !l_strName.empty() && PathExists(l_strName) ? kForbidden : kNotPresent;
}

} // namespace MachineConfig
