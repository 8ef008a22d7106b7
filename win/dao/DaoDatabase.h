#pragma once
// The recipe database as the program reaches it through DAO: one database file, opened
// shared, with record sets over its tables (DaoRecordset.h). The file is an SQLite database
// at whatever Windows path the program names, whatever its extension; Open never makes one.
//
//   win::CDaoDatabase l_db;
//   l_db.Open(L"D:\\Recipe\\Recipe.mdb");     // throws CDaoException
//   win::CDaoRecordset l_set(&l_db);
//   l_set.Open(win::dbOpenDynaset, L"select * from Machine");
//   ...
//   l_db.Close();
//
// Errors throw win::CDaoException with DAO's number (DaoException.h). One object is used by
// one thread at a time; objects on the same file in other threads or processes wait for each
// other's writes (win::dao::LockWaitMs).

#include "win/core/Types.h"
#include "win/dao/DaoException.h"

#include <memory>
#include <string>

namespace win {

namespace dao {
class Connection;
// Makes a new database file at the Windows path from SQL text (as an SQL dump holds it): built
// beside it and given its name when complete, so a failure leaves no file. 0 or the Win32
// code (ERROR_FILE_EXISTS for an existing file, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED on
// a read-only medium, ERROR_INVALID_DATA for SQL that fails, with SQLite's words in
// p_strError).
DWORD CreateDatabaseFromSql(const std::wstring& p_strPath, const std::string& p_strSql,
                            std::string& p_strError);
// The same at a host path, for the tool that fills a new machine root.
DWORD CreateDatabaseFileFromSql(const std::string& p_strHostPath, const std::string& p_strSql,
                                std::string& p_strError);
} // namespace dao

struct CDaoTableDefInfo {
    std::wstring m_strName;
};

class CDaoDatabase {
public:
    CDaoDatabase() = default;
    // Closes the database.
    ~CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Opens the existing file (an open database is closed first). Exclusive keeps other
    // processes out until Close; read-only refuses every update (DAO_READ_ONLY). The only
    // connect string taken is the empty one: another names an engine there is none of
    // (DAO_NO_ISAM). Errors: see dao::Connection::Open.
    void Open(const wchar_t* p_pszName, BOOL p_bExclusive = FALSE, BOOL p_bReadOnly = FALSE,
              const wchar_t* p_pszConnect = L"");
    BOOL IsOpen() const;
    // Also ends the record sets open on it: they fail with DAO_OBJECT_CLOSED.
    void Close();
    std::wstring GetName() const;

    // The database's tables, by name without case.
    short GetTableDefCount();
    void GetTableDefInfo(int p_nIndex, CDaoTableDefInfo& p_info);

private:
    friend class CDaoRecordset;
    std::shared_ptr<dao::Connection> m_pConnection;
};

// The framework ends the database engine with this. The stand-in's engine holds nothing beyond
// the open databases, which their own Close releases, so it ends nothing; above all, not a
// database that another object still has open.
void AfxDaoTerm();

} // namespace win
