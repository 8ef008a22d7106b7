#pragma once
// One field of one row of a table of the machine's recipe database, read or written through
// DAO. Rows are counted from 1 in the order they were added.
//
//   QVDatabase l_db;
//   if (l_db.SetFile(L"D:\\Recipe\\Recipe.mdb") && l_db.SetTable(L"Machine") &&
//       l_db.SetField(L"Type") && l_db.SetRow(1) && l_db.Open() && l_db.Read())
//       l_strType = l_db.GetValue();
//   l_db.Close();
//
// Every failure is a false, with the DAO error logged; nothing throws.

#include "win/dao/DaoDatabase.h"
#include "win/dao/DaoRecordset.h"

#include <cstdint>
#include <functional>
#include <string>

class QVDatabase {
public:
    QVDatabase() = default;
    // Close, then the engine's end (which ends no database another object has open).
    ~QVDatabase();
    QVDatabase(const QVDatabase&) = delete;
    QVDatabase& operator=(const QVDatabase&) = delete;

    // Stores the path when the file exists; false (nothing stored) otherwise.
    bool SetFile(const std::wstring& p_strPath);
    bool SetTable(const std::wstring& p_strTable);
    bool SetField(const std::wstring& p_strField);
    bool SetRow(std::uint32_t p_nRow);

    // Opens the file shared, for reading and writing; false when no file is set or it does not
    // open.
    bool Open();
    // The field of the row becomes the value. False when not open, table or field empty, the
    // row does not exist (row 0 never does), or the field does not read.
    bool Read();
    // The field of the row takes the value. False as Read, and when the value does not fit the
    // field or the file does not take the write.
    bool Write(const std::wstring& p_strValue);
    const std::wstring& GetValue() const { return m_strValue; }
    // Errors are ignored.
    void Close();

private:
    // The record set stands on the row; false when the table has no such row.
    bool Position(win::CDaoRecordset& p_set);
    // Runs p_do on the record set standing on the row; false (a DAO error logged) when there
    // is none or p_do fails.
    bool AtRow(const std::function<void(win::CDaoRecordset&)>& p_do);

    std::wstring m_strFile;
    std::wstring m_strTable;
    std::wstring m_strField;
    std::wstring m_strValue;
    std::uint32_t m_nRow = 0;
    win::CDaoDatabase m_database;
    bool m_bOpen = false;
};
