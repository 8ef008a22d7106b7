#pragma once
// The records of one table of an open CDaoDatabase, in the order the rows were added (their
// rowid), one current record at a time:
//
//   win::CDaoRecordset l_set(&l_db);
//   l_set.Open(win::dbOpenDynaset, L"select * from Machine");
//   for (; !l_set.IsEOF(); l_set.MoveNext()) l_set.GetFieldValue(L"Type");
//   l_set.Edit(); l_set.SetFieldValue(L"Type", L"123"); l_set.Update();
//
// The SQL taken is "select * from <table>" alone, the table one the database lists (without
// case): the name then goes into SQL quoted, so no name can change what a statement does.
// Nothing is held open between calls: each move reads one row, each Update is one
// transaction, so the machine software that shares the file is never kept waiting.
//
// Field values are texts: NULL "", integers in decimal, reals the shortest text that reads
// back equal, texts as stored; a binary field has none (DAO_CONVERSION_ERROR). A text that an
// INTEGER or REAL column cannot take fails the same way. Field names are found without case.

#include "win/core/Types.h"
#include "win/dao/DaoDatabase.h"
#include "win/dao/FieldText.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace win {

constexpr int AFX_DAO_USE_DEFAULT_TYPE = -1;
constexpr int dbOpenTable = 1;
constexpr int dbOpenDynaset = 2;
constexpr int dbOpenSnapshot = 4;

struct CDaoFieldInfo {
    std::wstring m_strName;
    std::wstring m_strType; // the column's declared type
};

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* p_pDatabase = nullptr) : m_pDatabase(p_pDatabase) {}
    ~CDaoRecordset() = default;
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // A dynaset (the default) or a snapshot, which takes no Edit (DAO_READ_ONLY), on
    // "select * from <table>" with blanks of any number and case; the table may stand in
    // brackets. Stands on the first record, or at the end of an empty table. Errors:
    // DAO_OBJECT_CLOSED (no open database), DAO_NOT_SUPPORTED (another open type or SQL),
    // DAO_NO_SUCH_TABLE, and the errors of reading the file.
    void Open(int p_nOpenType = AFX_DAO_USE_DEFAULT_TYPE, const wchar_t* p_pszSql = nullptr,
              int p_nOptions = 0);
    BOOL IsOpen() const { return m_bOpen; }
    void Close();

    BOOL IsBOF() const { return m_bBOF; }
    BOOL IsEOF() const { return m_bEOF; }
    // The next record, or the end. At the end: DAO_NO_CURRENT_RECORD.
    void MoveNext();

    short GetFieldCount() const;
    void GetFieldInfo(int p_nIndex, CDaoFieldInfo& p_info) const;
    // The current record's field as text. DAO_NO_CURRENT_RECORD at the end, DAO_NO_SUCH_FIELD,
    // DAO_CONVERSION_ERROR for a binary field.
    std::wstring GetFieldValue(const wchar_t* p_pszName) const;
    std::wstring GetFieldValue(int p_nIndex) const;

    // Starts changing the current record (DAO_NO_CURRENT_RECORD at the end).
    void Edit();
    // A new value for the field, written by Update. DAO_UPDATE_WITHOUT_EDIT outside Edit,
    // DAO_NO_SUCH_FIELD, DAO_CONVERSION_ERROR for a text the column cannot take.
    void SetFieldValue(const wchar_t* p_pszName, const wchar_t* p_pszValue);
    // Writes the new values into the record in one transaction and ends the edit; on failure
    // the record keeps its old values. DAO_UPDATE_WITHOUT_EDIT, DAO_RECORD_DELETED when the
    // record is gone, DAO_LOCKED, DAO_READ_ONLY, DAO_DISK_FULL and the constraint errors.
    void Update();
    void CancelUpdate();

private:
    struct Column {
        std::wstring strName;
        std::wstring strType;
        dao::Affinity affinity = dao::Affinity::None;
    };
    sqlite3* Db() const;
    size_t ColumnIndex(const wchar_t* p_pszName) const;
    void CheckCurrent() const;
    // Reads the first row after p_nRowId (the first row of all when p_bFirst) into the cache.
    void Fetch(bool p_bFirst, std::int64_t p_nRowId);

    CDaoDatabase* m_pDatabase;
    std::shared_ptr<dao::Connection> m_pConnection;
    bool m_bOpen = false;
    bool m_bSnapshot = false;
    std::string m_strQuotedTable;
    std::string m_strRowId; // the name that reaches the rowid, one no column hides
    std::vector<Column> m_columns;
    bool m_bBOF = true;
    bool m_bEOF = true;
    std::int64_t m_nRowId = 0;
    std::vector<dao::FieldValue> m_values;
    bool m_bEditing = false;
    std::map<size_t, std::pair<std::wstring, dao::BoundValue>> m_pending;
};

} // namespace win
