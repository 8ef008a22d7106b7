/*
 * Checks the entries listed in an ini section and reports those for which nothing fitting turned
 * up. ScanPatterns loads each entry, EvaluateEntry tries its alternatives, and LoopAllVariations
 * runs Evaluation for pairs of machine and extension when an alternative contains '{'. Finds
 * gather in m_foundObjects through Record, and AdaptAllObjectNames scans afresh before handing
 * them on for renaming. m_strCurrentVariation carries the alternative under test, so it must be
 * set before Evaluation runs.
 */
#include "machineconfig/QVObjectFinder.h"

#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "win/ini/PrivateProfile.h"

#include <algorithm>
#include <exception>

namespace MachineConfig {

namespace {

// Rethrows the exception being handled to sort it by type, so call it only from within a catch
// block; elsewhere the bare throw ends the program. Other exception types give an empty text,
// which callers can append unconditionally.
std::wstring ExceptionText() {
    try {
        throw;
    } catch (const std::exception& p_e) {
        return L": " + dbg::ValueText(std::string(p_e.what()));
    } catch (...) {
        return std::wstring();
    }
}

} // namespace

std::uint32_t QVObjectFinder::GetEntryCount() {
    return win::GetPrivateProfileInt(m_strListSection.c_str(), L"Cnt", 0, m_strIniFile.c_str());
}

const QVMachineNumbers& QVObjectFinder::SourceNumbers() const {
    // An empty table stands in when no source is set; being static, it outlives every reference
    // returned.
    static const QVMachineNumbers s_none;
    return m_pSourceNumbers ? *m_pSourceNumbers : s_none;
}

void QVObjectFinder::Record(std::uint32_t p_nMachine, std::uint32_t p_nExtension,
                            std::initializer_list<std::wstring> p_texts) {
    TargetVectorType l_object(p_nMachine, p_nExtension);
    std::uint32_t l_nIndex = 0;
    // Texts take indexes 0, 1, 2 in the order given, which must match the constants used to read
    // them back.
    for (const std::wstring& l_strText : p_texts) l_object.AddEntry(l_strText, l_nIndex++);
    m_foundObjects.push_back(l_object);
}

std::wstring QVObjectFinder::DashesAsUnderscores(std::wstring p_strActual) {
    std::replace(p_strActual.begin(), p_strActual.end(), L'-', L'_');
    return p_strActual;
}

// Only a value containing "251" may fit by changed dashes: "251-10" fits "251_10", but "300-10"
// does not fit "300_10". The expected text is never converted.
QVObjectFinder::ValueFit QVObjectFinder::FitOf(const std::wstring& p_strActual,
                                               const std::wstring& p_strExpected) {
    if (p_strActual == p_strExpected) return ValueFit::kAsIs;
    if (p_strActual.find(L"251") != std::wstring::npos &&
        DashesAsUnderscores(p_strActual) == p_strExpected)
        return ValueFit::kDashesAsUnderscores;
    return ValueFit::kNone;
}

std::wstring QVObjectFinder::ReadEntryKey(const wchar_t* p_pszKey, std::uint32_t p_nIndex) const {
    return ReadIniString(m_strListSection, AppendIndex(p_pszKey, static_cast<int>(p_nIndex + 1)),
                         m_strIniFile);
}

std::wstring QVObjectFinder::ScanPatterns() {
    m_strReport.clear();
    m_foundObjects.clear();
    // Declared outside the try so that the handler can name the entry that failed.
    std::uint32_t l_nEntry = 0;
    try {
        const std::uint32_t l_nCount = GetEntryCount();
        // A negative Cnt arrives as a huge unsigned number, -1 as 4294967295; the cast to int
        // below prints it as it was written.
        if (l_nCount > kMaxEntryCount) {
            const std::wstring l_strLine = L"[" + m_strListSection + L"] Cnt=" +
                                           std::to_wstring(static_cast<int>(l_nCount)) +
                                           L" is no count of entries";
            QV_LOG_ERROR(l_strLine + L" (" + m_strIniFile + L")");
            m_strReport += l_strLine + L"\r\n";
            return m_strReport;
        }
        for (; l_nEntry < l_nCount; ++l_nEntry) {
            LoadEntry(l_nEntry);
            EvaluateEntry();
        }
    } catch (...) {
        const std::wstring l_strWhat = ExceptionText();
        QV_LOG_ERROR(L"Unexpected exception" + l_strWhat);
        // The scan is incomplete, so the report must not read as all found.
        m_strReport += L"[" + m_strListSection + L"] entry " + std::to_wstring(l_nEntry + 1) +
                       L" not checked: unexpected exception" + l_strWhat + L"\r\n";
    }
    return m_strReport;
}

void QVObjectFinder::EvaluateEntry() {
    if (m_alternatives.empty()) return;
    std::uint32_t l_nStatus = kNotFound;
    for (const std::wstring& l_strAlternative : m_alternatives) {
        // Any status but these two is final: once the first alternative is found, the second is
        // not tried.
        if (l_nStatus != kNotFound && l_nStatus != kNotPresent) break;
        m_strCurrentVariation = l_strAlternative;
        l_nStatus = l_strAlternative.find(L'{') != std::wstring::npos ? LoopAllVariations()
                                                                      : Evaluation(0, 0);
    }
    // The report names the last alternative tried, because each turn overwrites
    // m_strCurrentVariation.
    if (l_nStatus != kFound && l_nStatus != kNotPresent)
        m_strReport += m_strCurrentVariation + L"\r\n";
}

std::uint32_t QVObjectFinder::LoopAllVariations() {
    if (!m_pSourceNumbers) {
        QV_LOG_ERROR(L"Nullpointer");
        return kNotFound;
    }
    const std::uint32_t l_nMachines = m_pSourceNumbers->GetCount();
    // At least one pass per machine: 2 machines without extensions give up to 2 calls, with 3
    // extensions up to 6.
    const std::uint32_t l_nExtensions =
        m_pSourceNumbers->GetExtensionCount() ? m_pSourceNumbers->GetExtensionCount() : 1;
    std::uint32_t l_nStatus = NoVariationStatus();
    for (std::uint32_t l_m = 0; l_m < l_nMachines; ++l_m)
        for (std::uint32_t l_e = 0; l_e < l_nExtensions; ++l_e) {
            l_nStatus = Evaluation(l_m, l_e);
            // One failing pair settles the whole alternative, though objects recorded for earlier
            // pairs stay. Without a failure the last pair's status is returned.
            if (l_nStatus != kFound && l_nStatus != kNotPresent) return l_nStatus;
        }
    return l_nStatus;
}

void QVObjectFinder::AdaptAllObjectNames(const QVMachineNumbers& p_target) {
    try {
        ScanPatterns();
        AdaptFoundObjects(p_target);
    } catch (...) {
        QV_LOG_ERROR(L"Unexpected exception" + ExceptionText());
    }
}

// Takes the objects singly, in the order found. QVMissingFileFinder overrides this because files
// that trade names must be moved as a group.
void QVObjectFinder::AdaptFoundObjects(const QVMachineNumbers& p_target) {
    for (const TargetVectorType& l_object : m_foundObjects) AdaptObjectName(p_target, l_object);
}

} // namespace MachineConfig
