#pragma once
// Recipe databases for tests, made on the host with SQLite itself, apart from the code under
// test: the SQL runs on the file behind a Windows path of the test machine (its folders made).
// A failure fails the test.

#include "tests/support/TestMachine.h"

#include <string>

namespace qvtest {

void MakeSqlDatabase(const std::string& p_strHostPath, const std::string& p_strSql);
void MakeSqlDatabase(const TestMachine& p_machine, const std::wstring& p_strWinPath,
                     const std::string& p_strSql);
// The first column of the first row of a query, as text ("" for none or NULL); for checking
// what a write left in the file.
std::string QuerySqlDatabase(const TestMachine& p_machine, const std::wstring& p_strWinPath,
                             const std::string& p_strSql);

} // namespace qvtest
