#pragma once
// The four object finders of the program ini over the machine numbers of one Computer.ini:
// the check before a save that every needed file and entry exists and fits, and that no
// forbidden file exists.
//
//   MachineConfig::QVObjectFinderSuite l_suite(GetComputerIniPath(), GetQvnIniPath());
//   l_suite.ReadMachineNumbers();
//   if (!l_suite.ConfigOk()) Show(l_suite.GetReport());
//
// A copy's finders use the copy's own machine numbers.

#include "machineconfig/QVDBaseEntryFinder.h"
#include "machineconfig/QVForbiddenFileFinder.h"
#include "machineconfig/QVIniEntryFinder.h"
#include "machineconfig/QVMachineNumbers.h"
#include "machineconfig/QVMissingFileFinder.h"

#include <string>

namespace MachineConfig {

class QVObjectFinderSuite {
public:
    QVObjectFinderSuite(const std::wstring& p_strComputerIni, const std::wstring& p_strProgramIni);
    QVObjectFinderSuite(const QVObjectFinderSuite& p_other);
    QVObjectFinderSuite& operator=(const QVObjectFinderSuite& p_other);

    // The Computer.ini path; nothing is read.
    void SetIniFile(const std::wstring& p_strPath) { m_strComputerIni = p_strPath; }
    // The machine numbers of the Computer.ini (or the Computer.txt it falls back to), for all
    // four finders. Never throws.
    void ReadMachineNumbers();
    // The four scans in the order missing files, forbidden files, ini entries, database
    // entries; true when none reports anything. Otherwise the report holds each non-empty one
    // under its heading; after an exception it is "Exception:" and the position.
    bool ConfigOk();
    const std::wstring& GetReport() const { return m_strReport; }
    const QVMachineNumbers& GetMachineNumbers() const { return m_machineNumbers; }

    static constexpr const wchar_t* kMissingFilesHeading = L"Missing the following files:";
    static constexpr const wchar_t* kForbiddenFilesHeading =
        L"The following file must not exist:\r\n(Maybe the PLC Control must be closed)";
    static constexpr const wchar_t* kIniEntriesHeading =
        L"Suspicious or missing ini-Entries:\r\n(Please check DCS configuration!)";
    static constexpr const wchar_t* kDBaseEntriesHeading =
        L"Suspicious or missing DBase-Entries:\r\n(Please check recipe database!)";

private:
    // The finders that pointed at p_other's numbers point at these.
    void TakeNumbersFrom(const QVObjectFinderSuite& p_other);

    QVMissingFileFinder m_missingFiles;
    QVForbiddenFileFinder m_forbiddenFiles;
    QVIniEntryFinder m_iniEntries;
    QVDBaseEntryFinder m_dbaseEntries;
    std::wstring m_strReport;
    std::wstring m_strComputerIni;
    QVMachineNumbers m_machineNumbers;
};

} // namespace MachineConfig
