#pragma once
// The object finders: files, ini entries and recipe-database entries of the machine software
// whose names or values hold the machine types and numbers, listed in a section of the
// program ini with placeholders for those numbers:
//
//   [Files Needed]
//   Cnt=1
//   File1=D:\Data\{TYPE_}\{KOMISSION_}.dat;D:\Data\{TYPE_}\default.dat
//
// Entry i (1 to Cnt) holds alternatives separated by ';', ',', CR or LF. ScanPatterns checks
// every entry against the source machine numbers and returns the report: one line per entry
// none of whose alternatives fits (its last alternative), or per forbidden file that exists.
// AdaptAllObjectNames scans with the source numbers and then moves or rewrites every object
// found to the target numbers.
//
// Use: a finder on the program ini, SetMachineNumbers (not owned; kept by the caller for the
// finder's life), then ScanPatterns or AdaptAllObjectNames. One thread at a time.
//
// Every failure inside a finder is logged and becomes a status or a report line; nothing is
// shown. An entry count beyond kMaxEntryCount (a "-1" or a typing slip) scans nothing and is
// one report line, as is a scan that an exception ends.

#include "foundation/util/QVStringlist.h"
#include "machineconfig/QVMachineNumbers.h"
#include "machineconfig/TargetVectorType.h"

#include <cstdint>
#include <initializer_list>
#include <list>
#include <string>

namespace MachineConfig {

class QVObjectFinder {
public:
    // Evaluation statuses.
    static constexpr std::uint32_t kFound = 0;      // found and fitting
    static constexpr std::uint32_t kNotFound = 1;   // not found or not fitting: the next one
    static constexpr std::uint32_t kNoIniFile = 2;  // the ini file of an ini entry is missing
    static constexpr std::uint32_t kForbidden = 3;  // a forbidden file exists
    static constexpr std::uint32_t kNotPresent = 4; // a forbidden file does not exist

    // Every entry is read from the file anew (ini files are not cached), so a runaway count
    // would stall the check for minutes; no real list comes near this.
    static constexpr std::uint32_t kMaxEntryCount = 1000;

    virtual ~QVObjectFinder() = default;

    void SetMachineNumbers(const QVMachineNumbers* p_pSource) { m_pSourceNumbers = p_pSource; }
    const QVMachineNumbers* GetMachineNumbers() const { return m_pSourceNumbers; }
    const std::wstring& GetIniFile() const { return m_strIniFile; }
    const std::wstring& GetSection() const { return m_strListSection; }

    // Empties the report and the found objects, then loads and evaluates every entry; the
    // report. Never throws.
    std::wstring ScanPatterns();
    // The loaded entry's alternatives in order while the last one gave kNotFound or
    // kNotPresent; the entry's line (the current alternative) unless it ended kFound or
    // kNotPresent.
    void EvaluateEntry();
    // Evaluation for every machine and extension of the source numbers (extension 0 once when
    // there is none); the first status other than kFound and kNotPresent, else the last one.
    // Without source numbers "Nullpointer" is logged and the status is kNotFound.
    std::uint32_t LoopAllVariations();
    // ScanPatterns with the source numbers, then AdaptObjectName for the objects found, in the
    // order found. Never throws.
    void AdaptAllObjectNames(const QVMachineNumbers& p_target);

    const std::wstring& GetReport() const { return m_strReport; }
    const std::list<TargetVectorType>& GetFoundObjects() const { return m_foundObjects; }

    // Reads entry p_nIndex (from 0; its keys end in p_nIndex + 1).
    virtual void LoadEntry(std::uint32_t p_nIndex) = 0;
    // The status of the current alternative for machine index m and extension index e.
    virtual std::uint32_t Evaluation(std::uint32_t p_nMachine, std::uint32_t p_nExtension) = 0;
    // The section's Cnt (0 when missing), as the ini gives it ("-1" is 4294967295).
    virtual std::uint32_t GetEntryCount();
    // Moves or rewrites one found object from the source to the target numbers.
    virtual void AdaptObjectName(const QVMachineNumbers& p_target,
                                 const TargetVectorType& p_object) = 0;

    // The pattern with the placeholders of machine index m, extension index e and the
    // numbers: {TYPE1}..{TYPE4}, {EXT1}..{EXT4}, {KOMISSION1}..{KOMISSION4} for a number that
    // reads as 1 or more (_wtoi), else {SAP1}..{SAP4} (the other of the two stays in the
    // text); {TYPE_}, {KOMISSION_} or {SAP_} of machine m; {_} m + 1, {EXT$} extension e,
    // {$} e + 1, {_$} the larger of both; {RTSCOUNT} the larger count. Places beyond the
    // counts are empty; a pattern without "{" stays as it is.
    // A machine text that would lead a name elsewhere ("\", "/", ":", "..", a wildcard or a
    // control character), where its placeholder occurs, gives "" and is logged: the names
    // completed here are deleted, moved and written. Any exception gives "" too (logged).
    static std::wstring CompleteEntry(const std::wstring& p_strPattern, std::uint32_t p_nMachine,
                                      std::uint32_t p_nExtension,
                                      const QVMachineNumbers& p_numbers);

protected:
    QVObjectFinder(const std::wstring& p_strIniFile, const wchar_t* p_pszSection)
        : m_strIniFile(p_strIniFile), m_strListSection(p_pszSection) {}
    QVObjectFinder(const QVObjectFinder&) = default;
    QVObjectFinder& operator=(const QVObjectFinder&) = default;

    // CompleteEntry that tells a refused pattern (false) from one that is empty when complete.
    static bool Complete(const std::wstring& p_strPattern, std::uint32_t p_nMachine,
                         std::uint32_t p_nExtension, const QVMachineNumbers& p_numbers,
                         std::wstring& p_strOut);
    // The source numbers; without them, numbers of no machine.
    const QVMachineNumbers& SourceNumbers() const;
    // A found object of machine index m and extension index e, its texts at indices 0, 1, ...
    void Record(std::uint32_t p_nMachine, std::uint32_t p_nExtension,
                std::initializer_list<std::wstring> p_texts);

    // How an entry's actual value fits the expected one: as it stands, or only with every '-'
    // as '_' when it holds "251".
    enum class ValueFit { kNone, kAsIs, kDashesAsUnderscores };
    static ValueFit FitOf(const std::wstring& p_strActual, const std::wstring& p_strExpected);
    // p_strActual with every '-' as '_'.
    static std::wstring DashesAsUnderscores(std::wstring p_strActual);
    // Key p_pszKey of entry p_nIndex (from 0), at most 259 characters.
    std::wstring ReadEntryKey(const wchar_t* p_pszKey, std::uint32_t p_nIndex) const;
    // LoopAllVariations' status when there is no machine: kNotFound, for a forbidden file
    // kNotPresent (what is not looked for was not found).
    virtual std::uint32_t NoVariationStatus() const { return kNotFound; }
    // AdaptObjectName for each found object in order; the file finder moves them in two steps.
    virtual void AdaptFoundObjects(const QVMachineNumbers& p_target);

    const QVMachineNumbers* m_pSourceNumbers = nullptr;
    std::wstring m_strIniFile;
    QVStringlist m_alternatives;
    std::wstring m_strCurrentVariation;
    std::wstring m_strReport;
    std::list<TargetVectorType> m_foundObjects;

private:
    std::wstring m_strListSection;
};

} // namespace MachineConfig
