/*
 * Makes and reads SQLite files through SQLite's own C API. The overloads that take a Windows path
 * turn it into a host path with TestMachine::HostPath. Each call opens its own connection and
 * closes it again, so nothing stays open for the code under test to run into.
 */
#include "tests/support/SqlDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>

namespace qvtest {

void MakeSqlDatabase(const std::string& p_strHostPath, const std::string& p_strSql) {
    // The error code keeps this from throwing. A folder that cannot be made shows up as the open
    // below failing.
    std::error_code l_ec;
    std::filesystem::create_directories(std::filesystem::path(p_strHostPath).parent_path(), l_ec);
    sqlite3* l_pDb = nullptr;
    int l_nRc = sqlite3_open_v2(p_strHostPath.c_str(), &l_pDb,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* l_pszError = nullptr;
    if (l_nRc == SQLITE_OK)
        l_nRc = sqlite3_exec(l_pDb, p_strSql.c_str(), nullptr, nullptr, &l_pszError);
    // When the open fails, no SQL has run and l_pszError is still null, so the text comes from the
    // result code.
    if (l_nRc != SQLITE_OK)
        ADD_FAILURE() << "cannot make " << p_strHostPath << ": "
                      << (l_pszError ? l_pszError : sqlite3_errstr(l_nRc));
    sqlite3_free(l_pszError);
    sqlite3_close_v2(l_pDb);
}

void MakeSqlDatabase(const TestMachine& p_machine, const std::wstring& p_strWinPath,
                     const std::string& p_strSql) {
    MakeSqlDatabase(p_machine.HostPath(p_strWinPath), p_strSql);
}

std::string QuerySqlDatabase(const TestMachine& p_machine, const std::wstring& p_strWinPath,
                             const std::string& p_strSql) {
    sqlite3* l_pDb = nullptr;
    std::string l_strResult;
    if (sqlite3_open_v2(p_machine.HostPath(p_strWinPath).c_str(), &l_pDb, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* l_pStmt = nullptr;
        // A NULL column gives a null text pointer, which must not reach std::string; the result
        // then stays "".
        if (sqlite3_prepare_v2(l_pDb, p_strSql.c_str(), -1, &l_pStmt, nullptr) != SQLITE_OK)
            ADD_FAILURE() << p_strSql << ": " << sqlite3_errmsg(l_pDb);
        else if (sqlite3_step(l_pStmt) == SQLITE_ROW && sqlite3_column_text(l_pStmt, 0))
            l_strResult = reinterpret_cast<const char*>(sqlite3_column_text(l_pStmt, 0));
        sqlite3_finalize(l_pStmt);
    }
    sqlite3_close_v2(l_pDb);
    return l_strResult;
}

} // namespace qvtest
