/*
 * Runs four finders over one shared set of machine numbers and joins what they report into one
 * text. ReadMachineNumbers loads the numbers and gives each finder a pointer to them, so it
 * belongs before ConfigOk, which scans and builds the report. As those pointers lead into the
 * suite itself, copying and assigning must turn them to the new owner's numbers, which
 * TakeNumbersFrom does.
 */
#include "machineconfig/QVObjectFinderSuite.h"

#include "foundation/log/Log.h"

namespace MachineConfig {

QVObjectFinderSuite::QVObjectFinderSuite(const std::wstring& p_strComputerIni,
                                         const std::wstring& p_strProgramIni)
    : m_missingFiles(p_strProgramIni), m_forbiddenFiles(p_strProgramIni),
      m_iniEntries(p_strProgramIni), m_dbaseEntries(p_strProgramIni),
      m_strComputerIni(p_strComputerIni) {}

QVObjectFinderSuite::QVObjectFinderSuite(const QVObjectFinderSuite& p_other)
    : m_missingFiles(p_other.m_missingFiles), m_forbiddenFiles(p_other.m_forbiddenFiles),
      m_iniEntries(p_other.m_iniEntries), m_dbaseEntries(p_other.m_dbaseEntries),
      m_strReport(p_other.m_strReport), m_strComputerIni(p_other.m_strComputerIni),
      m_machineNumbers(p_other.m_machineNumbers) {
    // The copied finders can still hold the address of p_other's numbers; left so, they would
    // dangle once p_other is gone.
    TakeNumbersFrom(p_other);
}

QVObjectFinderSuite& QVObjectFinderSuite::operator=(const QVObjectFinderSuite& p_other) {
    if (this == &p_other) return *this;
    m_missingFiles = p_other.m_missingFiles;
    m_forbiddenFiles = p_other.m_forbiddenFiles;
    m_iniEntries = p_other.m_iniEntries;
    m_dbaseEntries = p_other.m_dbaseEntries;
    m_strReport = p_other.m_strReport;
    m_strComputerIni = p_other.m_strComputerIni;
    m_machineNumbers = p_other.m_machineNumbers;
    TakeNumbersFrom(p_other);
    return *this;
}

// Redirects just the finders that point at p_other's numbers. A null pointer, as before the first
// ReadMachineNumbers, stays null, so a copy of an unread suite is unread too.
void QVObjectFinderSuite::TakeNumbersFrom(const QVObjectFinderSuite& p_other) {
    for (QVObjectFinder* l_pFinder : {static_cast<QVObjectFinder*>(&m_missingFiles),
                                      static_cast<QVObjectFinder*>(&m_forbiddenFiles),
                                      static_cast<QVObjectFinder*>(&m_iniEntries),
                                      static_cast<QVObjectFinder*>(&m_dbaseEntries)})
        if (l_pFinder->GetMachineNumbers() == &p_other.m_machineNumbers)
            l_pFinder->SetMachineNumbers(&m_machineNumbers);
}

void QVObjectFinderSuite::ReadMachineNumbers() {
    try {
        m_machineNumbers.SetIniFile(m_strComputerIni);
        m_machineNumbers.Read();
        // Reached only when Read did not throw; after an exception the finders keep the pointers
        // they had, null on a first call.
        m_missingFiles.SetMachineNumbers(&m_machineNumbers);
        m_forbiddenFiles.SetMachineNumbers(&m_machineNumbers);
        m_iniEntries.SetMachineNumbers(&m_machineNumbers);
        m_dbaseEntries.SetMachineNumbers(&m_machineNumbers);
    } catch (...) {
    }
}

bool QVObjectFinderSuite::ConfigOk() {
    try {
        // A braced list is evaluated from left to right, so the scans run in this order and index
        // n matches heading n below. All four run even when the first already reports something.
        const std::wstring l_strReports[] = {
            m_missingFiles.ScanPatterns(), m_forbiddenFiles.ScanPatterns(),
            m_iniEntries.ScanPatterns(), m_dbaseEntries.ScanPatterns()};
        const wchar_t* const l_pszHeadings[] = {kMissingFilesHeading, kForbiddenFilesHeading,
                                                kIniEntriesHeading, kDBaseEntriesHeading};
        m_strReport.clear();
        bool l_bOk = true;
        for (size_t l_n = 0; l_n < 4; ++l_n) {
            if (l_strReports[l_n].empty()) continue;
            l_bOk = false;
            m_strReport += std::wstring(l_pszHeadings[l_n]) + L"\r\n" + l_strReports[l_n];
        }
        return l_bOk;
    } catch (...) {
        m_strReport = L"Exception:" + QV_LOG_POSITION();
        return false;
    }
}

} // namespace MachineConfig
