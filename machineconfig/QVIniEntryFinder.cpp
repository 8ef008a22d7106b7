/*
 * Checks ini entries against value patterns and later rewrites them for other machine numbers.
 * LoadEntry reads the patterns of one list entry, Evaluation completes them with the source
 * numbers and tests one value alternative, and a fit is recorded as patterns plus the value found.
 * AdaptObjectName works from such a record alone: it completes the same patterns with the target
 * numbers and writes the result.
 */
#include "machineconfig/QVIniEntryFinder.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/util/Paths.h"
#include "machineconfig/ErrorText.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"

namespace MachineConfig {

void QVIniEntryFinder::LoadEntry(std::uint32_t p_nIndex) {
    m_strFile = ReadEntryKey(L"File", p_nIndex);
    m_strIniSection = ReadEntryKey(L"Section", p_nIndex);
    m_strEntry = ReadEntryKey(L"Entry", p_nIndex);
    m_strValues = ReadEntryKey(L"Value", p_nIndex);
    // Only the value list is split; file, section and entry are single patterns that hold for
    // every alternative.
    m_alternatives.Split(m_strValues);
}

std::uint32_t QVIniEntryFinder::Evaluation(std::uint32_t p_nMachine, std::uint32_t p_nExtension) {
    const QVMachineNumbers& l_numbers = SourceNumbers();
    const std::wstring l_strFile = CompleteEntry(m_strFile, p_nMachine, p_nExtension, l_numbers);
    const std::wstring l_strSection =
        CompleteEntry(m_strIniSection, p_nMachine, p_nExtension, l_numbers);
    const std::wstring l_strEntry = CompleteEntry(m_strEntry, p_nMachine, p_nExtension, l_numbers);
    // Tested before the read, so a missing file gets its own status and does not pass for a value
    // that does not fit.
    if (l_strFile.empty() || !PathExists(l_strFile)) return kNoIniFile;

    const std::wstring l_strPattern =
        CompleteEntry(m_strCurrentVariation, p_nMachine, p_nExtension, l_numbers);
    m_strRealValue = ReadIniString(l_strSection, l_strEntry, l_strFile);
    QV_LOG_VALUE(0, m_strCurrentVariation);
    QV_LOG_VALUE(0, l_strPattern);
    QV_LOG_VALUE(0, m_strRealValue);
    const ValueFit l_fit = FitOf(m_strRealValue, l_strPattern);
    if (l_fit == ValueFit::kNone) return kNotFound;
    // The record takes the form that fitted: "X-251" is kept as "X_251", and AdaptObjectName
    // compares the new value with that form.
    if (l_fit == ValueFit::kDashesAsUnderscores)
        m_strRealValue = DashesAsUnderscores(m_strRealValue);
    // GetEntry finds a text by its position in the list below, so the five texts must stand in the
    // order of kFile (0) to kValue (4).
    static_assert(kValue == 4, "texts recorded in index order");
    // The patterns are recorded uncompleted, since AdaptObjectName has to fill them with other
    // numbers.
    Record(p_nMachine, p_nExtension,
           {m_strFile, m_strIniSection, m_strEntry, m_strCurrentVariation, m_strRealValue});
    return kFound;
}

void QVIniEntryFinder::AdaptObjectName(const QVMachineNumbers& p_target,
                                       const TargetVectorType& p_object) {
    // No exception leaves this method; the failure shows only in the log.
    try {
        const std::uint32_t l_m = p_object.GetMachine(), l_e = p_object.GetExtension();
        std::wstring l_strCorrectIniFile, l_strCorrectSection, l_strCorrectEntry, l_strCorrectValue;
        // A refused machine text writes nothing (CompleteEntry logged it).
        if (!Complete(p_object.GetEntry(kFile), l_m, l_e, p_target, l_strCorrectIniFile) ||
            !Complete(p_object.GetEntry(kSection), l_m, l_e, p_target, l_strCorrectSection) ||
            !Complete(p_object.GetEntry(kEntry), l_m, l_e, p_target, l_strCorrectEntry) ||
            !Complete(p_object.GetEntry(kValuePattern), l_m, l_e, p_target, l_strCorrectValue))
            return;
        // Compared with the value recorded by Evaluation, not with a new read of the file. A
        // pattern without machine numbers completes to the same text for source and target, so a
        // value that fitted it literally is not written again.
        if (l_strCorrectValue == p_object.GetEntry(kValue)) return;
        QV_LOG_VALUE(0, l_strCorrectIniFile);
        QV_LOG_VALUE(0, l_strCorrectSection);
        QV_LOG_VALUE(0, l_strCorrectEntry);
        QV_LOG_VALUE(0, l_strCorrectValue);
        if (!win::WritePrivateProfileString(l_strCorrectSection.c_str(), l_strCorrectEntry.c_str(),
                                            l_strCorrectValue.c_str(), l_strCorrectIniFile.c_str()))
            QV_LOG_ERROR(L"Unable to write [" + l_strCorrectSection + L"] " + l_strCorrectEntry +
                         L" to " + l_strCorrectIniFile + L": " +
                         cfg::Win32ErrorText(win::GetLastError()));
    } catch (...) {
        QV_LOG_ERROR(L"Unknown exception!");
    }
}

} // namespace MachineConfig
