/*
 * Reaches one field of one row in a DAO database. The setters only note the place, Open connects,
 * and Read and Write both go through AtRow, which opens a record set, walks it to the row and runs
 * their lambda there. Table, field and row may change between two reads while the database stays
 * open; a new path counts only at the next Open.
 */
#include "machineconfig/QVDatabase.h"

#include "foundation/log/Log.h"
#include "foundation/util/Paths.h"

QVDatabase::~QVDatabase() {
    Close();
    win::AfxDaoTerm();
}

bool QVDatabase::SetFile(const std::wstring& p_strPath) {
    if (!PathExists(p_strPath)) return false;
    m_strFile = p_strPath;
    return true;
}

bool QVDatabase::SetTable(const std::wstring& p_strTable) {
    m_strTable = p_strTable;
    return true;
}

bool QVDatabase::SetField(const std::wstring& p_strField) {
    m_strField = p_strField;
    return true;
}

bool QVDatabase::SetRow(std::uint32_t p_nRow) {
    m_nRow = p_nRow;
    return true;
}

bool QVDatabase::Open() {
    if (m_strFile.empty()) return false;
    try {
        m_database.Open(m_strFile.c_str(), win::FALSE, win::FALSE, L"");
        m_bOpen = true;
        return true;
    } catch (const win::CDaoException& p_e) {
        QV_LOG_ERROR(m_strFile + L": " + p_e.GetText());
    } catch (...) {
        QV_LOG_ERROR(m_strFile + L": unexpected exception");
    }
    return false;
}

bool QVDatabase::Position(win::CDaoRecordset& p_set) {
    p_set.Open(win::dbOpenDynaset, (L"select * from " + m_strTable).c_str());
    // An empty table is at its end right after opening. Row 0 is refused here because the loop
    // below would not run for it and would leave the set on row 1.
    if (p_set.IsEOF() || m_nRow == 0) return false;
    // Opening already stands on row 1, so row 3 takes two moves; in a table of two rows the second
    // move reaches the end and gives false.
    for (std::uint32_t l_n = 1; l_n < m_nRow; ++l_n) {
        p_set.MoveNext();
        if (p_set.IsEOF()) return false;
    }
    return true;
}

bool QVDatabase::AtRow(const std::function<void(win::CDaoRecordset&)>& p_do) {
    if (!m_bOpen || m_strTable.empty() || m_strField.empty()) return false;
    try {
        // The record set lives for one call only, so the walk starts at the first row again and
        // the set is closed even when p_do throws.
        win::CDaoRecordset l_set(&m_database);
        if (!Position(l_set)) return false;
        p_do(l_set);
        return true;
    } catch (const win::CDaoException& p_e) {
        QV_LOG_ERROR(m_strFile + L" [" + m_strTable + L"] " + m_strField + L": " + p_e.GetText());
    } catch (...) {
        QV_LOG_ERROR(m_strFile + L": unexpected exception");
    }
    return false;
}

bool QVDatabase::Read() {
    return AtRow(
        [&](win::CDaoRecordset& p_set) { m_strValue = p_set.GetFieldValue(m_strField.c_str()); });
}

bool QVDatabase::Write(const std::wstring& p_strValue) {
    return AtRow([&](win::CDaoRecordset& p_set) {
        // DAO accepts a new field value only between Edit and Update, and the row changes only
        // with Update; an exception before it leaves the stored value.
        p_set.Edit();
        p_set.SetFieldValue(m_strField.c_str(), p_strValue.c_str());
        p_set.Update();
    });
}

void QVDatabase::Close() {
    if (!m_bOpen) return;
    // Cleared before the attempt, so the destructor does not close a second time after an explicit
    // Close, even one that threw.
    m_bOpen = false;
    try {
        m_database.Close();
    } catch (...) {
    }
}
