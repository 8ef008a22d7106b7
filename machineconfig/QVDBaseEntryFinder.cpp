/*
 * Finds database cells whose value fits a pattern completed with the source machine numbers, and
 * later rewrites them for a target's numbers. LoadEntry reads one numbered entry, ReadValue
 * fetches its cell into m_strRealValue, and Evaluation compares that with the pattern and records
 * a match. AdaptObjectName works from the recorded texts alone, not from the entry loaded at the
 * time.
 */
#include "machineconfig/QVDBaseEntryFinder.h"

#include "foundation/log/Log.h"
#include "machineconfig/QVDatabase.h"
#include "win/text/Numbers.h"

namespace MachineConfig {

namespace {

// A row text as a row number; a negative one is no row.
std::uint32_t RowNumber(const std::wstring& p_strRow) {
    // Text without a number reads as 0, so an empty row, "abc" and "-3" all give 0, while "12"
    // gives 12.
    const int l_n = win::_wtoi(p_strRow.c_str());
    return l_n > 0 ? static_cast<std::uint32_t>(l_n) : 0;
}

} // namespace

void QVDBaseEntryFinder::LoadEntry(std::uint32_t p_nIndex) {
    m_strFile = ReadEntryKey(L"File", p_nIndex);
    m_strTable = ReadEntryKey(L"Table", p_nIndex);
    m_strField = ReadEntryKey(L"Field", p_nIndex);
    m_strRow = ReadEntryKey(L"Row", p_nIndex);
    m_strValues = ReadEntryKey(L"Value", p_nIndex);
    // Splits the text just read, so the Value key has to be loaded before this.
    m_alternatives.Split(m_strValues);
}

bool QVDBaseEntryFinder::ReadValue(std::uint32_t p_nMachine, std::uint32_t p_nExtension) {
    // Emptied first, so that a failed read does not leave the value of an earlier cell for
    // Evaluation.
    m_strRealValue.clear();
    const QVMachineNumbers& l_numbers = SourceNumbers();
    // The file is completed as the adaptation completes it, so that a placeholder in its path
    // finds the database the adaptation writes.
    const std::wstring l_strFile = CompleteEntry(m_strFile, p_nMachine, p_nExtension, l_numbers);
    const std::wstring l_strTable = CompleteEntry(m_strTable, p_nMachine, p_nExtension, l_numbers);
    const std::wstring l_strField = CompleteEntry(m_strField, p_nMachine, p_nExtension, l_numbers);
    const std::uint32_t l_nRow =
        RowNumber(CompleteEntry(m_strRow, p_nMachine, p_nExtension, l_numbers));
    QVDatabase l_db;
    if (l_strFile.empty() || !l_db.SetFile(l_strFile)) return false;
    l_db.SetTable(l_strTable);
    l_db.SetField(l_strField);
    l_db.SetRow(l_nRow);
    const bool l_bRead = l_db.Open() && l_db.Read();
    // The value is taken before Close, and only after a successful read.
    if (l_bRead) m_strRealValue = l_db.GetValue();
    l_db.Close();
    return l_bRead;
}

std::uint32_t QVDBaseEntryFinder::Evaluation(std::uint32_t p_nMachine, std::uint32_t p_nExtension) {
    if (!ReadValue(p_nMachine, p_nExtension)) return kNotFound;
    const std::wstring l_strPattern =
        CompleteEntry(m_strCurrentVariation, p_nMachine, p_nExtension, SourceNumbers());
    switch (FitOf(m_strRealValue, l_strPattern)) {
    case ValueFit::kAsIs:
        // AdaptObjectName fetches these texts by index, so their order here must match the
        // constants. The first five are recorded with their placeholders still in them, so that
        // they can be completed again for the target; only the last, the value found, is final
        // text.
        static_assert(kValue == 5, "texts recorded in index order");
        Record(
            p_nMachine, p_nExtension,
            {m_strFile, m_strTable, m_strField, m_strRow, m_strCurrentVariation, m_strRealValue});
        return kFound;
    case ValueFit::kDashesAsUnderscores:
        // Counts as found, but nothing is recorded here, so this match gives AdaptObjectName no
        // object to rewrite.
        return kFound;
    case ValueFit::kNone:
        break;
    }
    return kNotFound;
}

void QVDBaseEntryFinder::AdaptObjectName(const QVMachineNumbers& p_target,
                                         const TargetVectorType& p_object) {
    const std::uint32_t l_m = p_object.GetMachine(), l_e = p_object.GetExtension();
    std::wstring l_strNewValue;
    if (!Complete(p_object.GetEntry(kValuePattern), l_m, l_e, p_target, l_strNewValue)) return;
    // Compared with the value recorded at evaluation, not with the cell as it is now; when both
    // are the same, no database is opened.
    if (l_strNewValue == p_object.GetEntry(kValue)) return;
    std::wstring l_strCorrectDBase, l_strCorrectTable, l_strCorrectField, l_strRow;
    // The place is completed with the target's numbers too, so file, table, field and row can
    // differ from those that were read. If one text cannot be completed, nothing is written.
    if (!Complete(p_object.GetEntry(kFile), l_m, l_e, p_target, l_strCorrectDBase) ||
        !Complete(p_object.GetEntry(kTable), l_m, l_e, p_target, l_strCorrectTable) ||
        !Complete(p_object.GetEntry(kField), l_m, l_e, p_target, l_strCorrectField) ||
        !Complete(p_object.GetEntry(kRow), l_m, l_e, p_target, l_strRow))
        return;
    const std::uint32_t l_nCorrectRow = RowNumber(l_strRow);
    QV_LOG_VALUE(0, l_strCorrectDBase);
    QV_LOG_VALUE(0, l_strCorrectTable);
    QV_LOG_VALUE(0, l_strCorrectField);
    QV_LOG_NAMED_VALUE(0, L"l_strCorrectRow", l_nCorrectRow);
    QV_LOG_VALUE(0, l_strNewValue);
    QVDatabase l_db;
    if (!l_db.SetFile(l_strCorrectDBase) || !l_db.Open()) {
        QV_LOG_ERROR(L"Unable to write database! " + l_strCorrectDBase + L" does not open");
        return;
    }
    l_db.SetTable(l_strCorrectTable);
    l_db.SetField(l_strCorrectField);
    l_db.SetRow(l_nCorrectRow);
    // The method returns nothing, so the log is where a failed write shows; the database is closed
    // either way.
    if (!l_db.Write(l_strNewValue)) QV_LOG_ERROR(L"Unable to write database!");
    l_db.Close();
}

} // namespace MachineConfig
