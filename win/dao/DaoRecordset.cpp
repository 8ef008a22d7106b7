/*
 * Walks one table row by row in row-id order and updates the current row. Open accepts only a
 * plain select of a whole table, finds its columns and a usable row-id name, and fetches the first
 * row; MoveNext fetches the next by the row id last seen. Field reads come from the values held in
 * memory, not from the file. Changes go through Edit, SetFieldValue and Update in that order, with
 * values pending until Update writes them in one transaction.
 */
#include "win/dao/DaoRecordset.h"

#include "win/dao/DaoEngine.h"
#include "win/text/Encoding.h"

#include <sqlite3.h>

namespace win {

namespace {

bool IsBlank(wchar_t p_c) {
    return p_c == L' ' || p_c == L'\t' || p_c == L'\r' || p_c == L'\n';
}

// Takes the word (without case) and the blanks after it; false when it is not there or runs
// into the next word.
bool TakeWord(const std::wstring& p_str, size_t& p_nPos, const wchar_t* p_pszWord) {
    const std::wstring l_strWord = p_pszWord;
    // Near the end of the text substr returns fewer characters, which simply compare unequal.
    if (!text::EqualNoCase(p_str.substr(p_nPos, l_strWord.size()), l_strWord)) return false;
    size_t l_n = p_nPos + l_strWord.size();
    // Refuses "selected" for "select"; the end of the text also ends a word.
    if (l_n < p_str.size() && !IsBlank(p_str[l_n])) return false;
    while (l_n < p_str.size() && IsBlank(p_str[l_n])) ++l_n;
    p_nPos = l_n;
    return true;
}

// The table of "select * from <table>"; empty for any other SQL.
std::wstring TableOfSelect(const std::wstring& p_strSql) {
    // For " Select * from [Machine] " the three words are taken in turn, the trailing blank is
    // dropped, then the brackets, leaving Machine.
    size_t l_nPos = 0;
    while (l_nPos < p_strSql.size() && IsBlank(p_strSql[l_nPos])) ++l_nPos;
    if (!TakeWord(p_strSql, l_nPos, L"select") || !TakeWord(p_strSql, l_nPos, L"*") ||
        !TakeWord(p_strSql, l_nPos, L"from"))
        return std::wstring();
    // The rest is taken whole, so "Machine where Id = 1" is looked up as a table of that name and
    // normally ends in DAO_NO_SUCH_TABLE.
    std::wstring l_strTable = p_strSql.substr(l_nPos);
    while (!l_strTable.empty() && IsBlank(l_strTable.back())) l_strTable.pop_back();
    if (l_strTable.size() >= 2 && l_strTable.front() == L'[' && l_strTable.back() == L']')
        l_strTable = l_strTable.substr(1, l_strTable.size() - 2);
    return l_strTable;
}

std::wstring ColumnText(sqlite3_stmt* p_pStmt, int p_nColumn) {
    const unsigned char* l_psz = sqlite3_column_text(p_pStmt, p_nColumn);
    return text::Utf8ToWide(l_psz ? reinterpret_cast<const char*>(l_psz) : "");
}

CDaoException NoCurrentRecord() {
    return CDaoException(DAO_NO_CURRENT_RECORD, L"No current record.");
}

} // namespace

// The set is closed first and marked open only after every check has passed, so a failed Open
// leaves it closed.
void CDaoRecordset::Open(int p_nOpenType, const wchar_t* p_pszSql, int) {
    Close();
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        throw CDaoException(DAO_OBJECT_CLOSED, L"The database is not open.");
    if (p_nOpenType != AFX_DAO_USE_DEFAULT_TYPE && p_nOpenType != dbOpenDynaset &&
        p_nOpenType != dbOpenSnapshot)
        throw CDaoException(DAO_NOT_SUPPORTED, L"Operation is not supported for this type.");
    const std::wstring l_strSql = p_pszSql ? p_pszSql : L"";
    const std::wstring l_strAsked = TableOfSelect(l_strSql);
    if (l_strAsked.empty())
        throw CDaoException(DAO_NOT_SUPPORTED,
                            L"Only \"select * from <table>\" is taken, not \"" + l_strSql + L"\".");
    const auto& l_pConnection = m_pDatabase->m_pConnection;
    // Keeps the database's own spelling of the name, whatever case the caller used.
    std::wstring l_strTable;
    for (const auto& l_strName : l_pConnection->TableNames())
        if (text::EqualNoCase(l_strName, l_strAsked)) l_strTable = l_strName;
    if (l_strTable.empty())
        throw CDaoException(DAO_NO_SUCH_TABLE, L"The database has no table '" + l_strAsked + L"'.");

    std::vector<Column> l_columns;
    {
        dao::Query l_info(l_pConnection->Db(), "SELECT name, type FROM pragma_table_info(?)");
        l_info.Bind(1, l_strTable);
        while (l_info.Step()) {
            Column l_column;
            l_column.strName = ColumnText(l_info.Get(), 0);
            l_column.strType = ColumnText(l_info.Get(), 1);
            l_column.affinity = dao::AffinityOf(l_column.strType);
            l_columns.push_back(l_column);
        }
    }
    // A column may take the name of the rowid; SQLite keeps three names for it.
    m_strRowId.clear();
    // The first name no column uses is taken: a table with a column _rowid_ is read through rowid.
    // An alias hidden by a column would give that column's values, not the row's identity.
    for (const wchar_t* l_pszAlias : {L"_rowid_", L"rowid", L"oid"}) {
        bool l_bTaken = false;
        for (const auto& l_column : l_columns)
            l_bTaken = l_bTaken || text::EqualNoCase(l_column.strName, l_pszAlias);
        if (!l_bTaken) {
            m_strRowId = text::WideToUtf8(l_pszAlias);
            break;
        }
    }
    if (m_strRowId.empty())
        throw CDaoException(DAO_NOT_SUPPORTED, L"The rows of '" + l_strTable + L"' have no order.");

    m_pConnection = l_pConnection;
    m_strQuotedTable = dao::QuoteIdentifier(l_strTable);
    m_columns = l_columns;
    // A snapshot fetches its rows from the table just as a dynaset does; the flag makes Edit
    // refuse.
    m_bSnapshot = p_nOpenType == dbOpenSnapshot;
    m_bOpen = true;
    // Fetch goes through Db(), which needs m_bOpen set already, so a failure here has to be undone
    // by Close.
    try {
        Fetch(true, 0);
    } catch (...) {
        Close();
        throw;
    }
    // After opening, both flags are set for an empty table and both are clear otherwise.
    m_bBOF = m_bEOF;
}

void CDaoRecordset::Close() {
    m_bOpen = false;
    m_pConnection.reset();
    m_columns.clear();
    m_values.clear();
    m_pending.clear();
    m_bEditing = false;
    m_bBOF = m_bEOF = true;
}

// Tells two cases apart: a set not open throws here, while a set whose database was closed under
// it throws from the connection.
sqlite3* CDaoRecordset::Db() const {
    if (!m_bOpen || !m_pConnection)
        throw CDaoException(DAO_OBJECT_CLOSED, L"The record set is not open.");
    return m_pConnection->Db();
}

// Each call is a complete query for one row, so no statement, and no read lock of one, stays open
// between moves. With rows 1, 2 and 5, moving on from 2 asks for ids above 2 and gets 5. It works
// even if row 2 has been deleted meanwhile, and rows added later with higher ids are still met.
void CDaoRecordset::Fetch(bool p_bFirst, std::int64_t p_nRowId) {
    std::string l_strSql = "SELECT " + m_strRowId + ", * FROM " + m_strQuotedTable;
    if (!p_bFirst) l_strSql += " WHERE " + m_strRowId + " > ?";
    l_strSql += " ORDER BY " + m_strRowId + " LIMIT 1";
    dao::Query l_query(Db(), l_strSql);
    if (!p_bFirst) l_query.Bind(1, p_nRowId);
    if (!l_query.Step()) {
        m_bEOF = true;
        m_values.clear();
        return;
    }
    m_nRowId = sqlite3_column_int64(l_query.Get(), 0);
    m_values.clear();
    // Column 0 is the row id put in front of the star, so field n sits at column n + 1.
    for (size_t l_n = 0; l_n < m_columns.size(); ++l_n)
        m_values.push_back(dao::ReadField(l_query.Get(), static_cast<int>(l_n + 1)));
    m_bEOF = false;
}

// Moving drops an unfinished edit without writing it. At the end of the set it throws instead of
// staying there quietly.
void CDaoRecordset::MoveNext() {
    CheckCurrent();
    m_bEditing = false;
    m_pending.clear();
    m_bBOF = false;
    Fetch(false, m_nRowId);
}

// Db() is called only for its exception, so a closed set is reported as closed and not as lacking
// a record.
void CDaoRecordset::CheckCurrent() const {
    Db();
    if (m_bEOF) throw NoCurrentRecord();
}

short CDaoRecordset::GetFieldCount() const {
    Db();
    return static_cast<short>(m_columns.size());
}

void CDaoRecordset::GetFieldInfo(int p_nIndex, CDaoFieldInfo& p_info) const {
    Db();
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= m_columns.size())
        throw CDaoException(DAO_NO_SUCH_FIELD, L"Item not found in this collection.");
    p_info.m_strName = m_columns[static_cast<size_t>(p_nIndex)].strName;
    p_info.m_strType = m_columns[static_cast<size_t>(p_nIndex)].strType;
}

size_t CDaoRecordset::ColumnIndex(const wchar_t* p_pszName) const {
    const std::wstring l_strName = p_pszName ? p_pszName : L"";
    for (size_t l_n = 0; l_n < m_columns.size(); ++l_n)
        if (text::EqualNoCase(m_columns[l_n].strName, l_strName)) return l_n;
    throw CDaoException(DAO_NO_SUCH_FIELD,
                        L"Item '" + l_strName + L"' not found in this collection.");
}

std::wstring CDaoRecordset::GetFieldValue(const wchar_t* p_pszName) const {
    CheckCurrent();
    return GetFieldValue(static_cast<int>(ColumnIndex(p_pszName)));
}

std::wstring CDaoRecordset::GetFieldValue(int p_nIndex) const {
    CheckCurrent();
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= m_values.size())
        throw CDaoException(DAO_NO_SUCH_FIELD, L"Item not found in this collection.");
    const dao::FieldValue& l_value = m_values[static_cast<size_t>(p_nIndex)];
    if (l_value.bBinary)
        throw CDaoException(DAO_CONVERSION_ERROR,
                            L"Data type conversion error: '" +
                                m_columns[static_cast<size_t>(p_nIndex)].strName +
                                L"' holds binary data.");
    return l_value.strText;
}

// Calling Edit again during an edit discards the values set so far.
void CDaoRecordset::Edit() {
    CheckCurrent();
    if (m_bSnapshot)
        throw CDaoException(DAO_READ_ONLY, L"Cannot update. Database or object is read-only.");
    m_bEditing = true;
    m_pending.clear();
}

// The value is converted now, so a bad one fails at its own field and never becomes pending.
// Setting a field twice keeps the later value.
void CDaoRecordset::SetFieldValue(const wchar_t* p_pszName, const wchar_t* p_pszValue) {
    Db();
    if (!m_bEditing)
        throw CDaoException(DAO_UPDATE_WITHOUT_EDIT, L"Update or CancelUpdate without Edit.");
    const size_t l_nColumn = ColumnIndex(p_pszName);
    const std::wstring l_strValue = p_pszValue ? p_pszValue : L"";
    dao::BoundValue l_bound;
    if (!dao::ConvertField(m_columns[l_nColumn].affinity, l_strValue, l_bound))
        throw CDaoException(DAO_CONVERSION_ERROR, L"Data type conversion error: '" + l_strValue +
                                                      L"' into '" + m_columns[l_nColumn].strName +
                                                      L"' (" + m_columns[l_nColumn].strType +
                                                      L").");
    m_pending[l_nColumn] = {l_strValue, l_bound};
}

// The edit ends before anything is written, so after a failed Update the caller must call Edit and
// set the values again. With nothing pending no statement is run.
void CDaoRecordset::Update() {
    sqlite3* l_pDb = Db();
    if (!m_bEditing)
        throw CDaoException(DAO_UPDATE_WITHOUT_EDIT, L"Update or CancelUpdate without Edit.");
    m_bEditing = false;
    auto l_pending = std::move(m_pending);
    m_pending.clear();
    if (l_pending.empty()) return;

    // Two changed fields give SET "A" = ?1, "B" = ?2 WHERE _rowid_ = ?3. The binding loop below
    // walks the same unchanged collection, so numbers and values match.
    std::string l_strSql = "UPDATE " + m_strQuotedTable + " SET ";
    int l_nParam = 0;
    for (const auto& l_kv : l_pending) {
        if (l_nParam) l_strSql += ", ";
        l_strSql += dao::QuoteIdentifier(m_columns[l_kv.first].strName) + " = ?" +
                    std::to_string(++l_nParam);
    }
    l_strSql += " WHERE " + m_strRowId + " = ?" + std::to_string(++l_nParam);

    // Takes the write lock at the start, so waiting for another writer happens before the row is
    // touched. It stands outside the try because a failed BEGIN leaves nothing to roll back.
    m_pConnection->Exec("BEGIN IMMEDIATE");
    try {
        dao::Query l_query(l_pDb, l_strSql);
        l_nParam = 0;
        for (const auto& l_kv : l_pending)
            dao::BindField(l_query.Get(), ++l_nParam, l_kv.second.second, l_kv.second.first);
        l_query.Bind(++l_nParam, m_nRowId);
        l_query.Step();
        // A row id matches at most one row, so a count other than 1 means the row has gone since
        // it was fetched.
        if (sqlite3_changes(l_pDb) != 1)
            throw CDaoException(DAO_RECORD_DELETED, L"Record is deleted.");
        m_pConnection->Exec("COMMIT");
    } catch (...) {
        // SQLite rolls back by itself on some errors, such as a full disk; autocommit is then on
        // again and a second ROLLBACK would fail.
        if (!sqlite3_get_autocommit(l_pDb))
            sqlite3_exec(l_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The record as stored now: the column's type decides what a text became.
    dao::Query l_query(l_pDb,
                       "SELECT * FROM " + m_strQuotedTable + " WHERE " + m_strRowId + " = ?");
    l_query.Bind(1, m_nRowId);
    // If another process deleted the row after the commit, the values fetched earlier stay.
    if (!l_query.Step()) return;
    // No row id is selected here, so field n is column n, unlike in Fetch.
    for (size_t l_n = 0; l_n < m_columns.size() && l_n < m_values.size(); ++l_n)
        m_values[l_n] = dao::ReadField(l_query.Get(), static_cast<int>(l_n));
}

// Harmless without an edit in progress: it clears what is already clear and does not throw.
void CDaoRecordset::CancelUpdate() {
    m_bEditing = false;
    m_pending.clear();
}

} // namespace win
