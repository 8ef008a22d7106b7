// db DIR FILE create|tables|rows|get|set ...: a machine's recipe database through the same DAO
// classes the program uses, so that a technician sees and changes what the program would.

#include "tools/quovane-machine/Commands.h"

#include "win/dao/DaoDatabase.h"
#include "win/dao/DaoRecordset.h"
#include "win/text/Encoding.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace qvmachine {

namespace {

// Carries out one action on one recipe database and prints the result. Db checks the action and
// its exact argument count before it attaches the machine, then hands "create" to Create and the
// others to Run, which opens the database first. A DAO exception that leaves Run ends in Db as a
// message and exit code 1. ROW in get and set counts through the same query that rows prints, so
// the n-th line below the header is row n.
const char* const kUsage =
    "db DIR FILE create SQLFILE   a new database from SQL text (FILE a Windows path)\n"
    "  quovane-machine db DIR FILE tables\n"
    "  quovane-machine db DIR FILE rows TABLE                  fields tab-separated, header first\n"
    "  quovane-machine db DIR FILE get TABLE FIELD ROW         ROW counted from 1\n"
    "  quovane-machine db DIR FILE set TABLE FIELD ROW VALUE";

// The command line is taken as UTF-8 and the win functions want wide text; W and U convert at that
// border.
std::wstring W(const std::string& p_str) {
    return win::text::Utf8ToWide(p_str);
}
std::string U(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

int Usage(const std::string& p_strProblem) {
    std::cerr << "quovane-machine db: " << p_strProblem << "\nusage: quovane-machine " << kUsage
              << "\n";
    return 2;
}

// Unlike the database, which is named by a Windows path, the SQL file is opened as a host path.
int Create(const std::wstring& p_strFile, const std::string& p_strSqlFile) {
    std::ifstream l_in(p_strSqlFile, std::ios::binary);
    // Checked before reading, so that a file that cannot be opened is not taken for empty SQL
    // text.
    if (!l_in) {
        std::cerr << "quovane-machine db: cannot read " << p_strSqlFile << "\n";
        return 1;
    }
    std::ostringstream l_sql;
    l_sql << l_in.rdbuf();
    std::string l_strError;
    if (win::DWORD l_dw = win::dao::CreateDatabaseFromSql(p_strFile, l_sql.str(), l_strError)) {
        std::cerr << "quovane-machine db: " << U(p_strFile) << " not made: Win32 error " << l_dw
                  << (l_strError.empty() ? "" : " (" + l_strError + ")") << "\n";
        return 1;
    }
    return 0;
}

// A field as the program would read it; a binary one has no text.
std::string FieldText(const win::CDaoRecordset& p_set, int p_nIndex) {
    try {
        return U(p_set.GetFieldValue(p_nIndex));
    } catch (const win::CDaoException& p_e) {
        // Only a failed conversion gets the placeholder; other DAO errors travel on to the handler
        // in Db.
        if (p_e.GetErrorCode() != win::DAO_CONVERSION_ERROR) throw;
        return "<binary>";
    }
}

// Stands on row p_nRow (from 1); false when there is none.
bool MoveToRow(win::CDaoRecordset& p_set, long long p_nRow) {
    // Relies on the set standing on its first row, as it does after Open; at the end already means
    // that the table is empty.
    if (p_nRow < 1 || p_set.IsEOF()) return false;
    // Row 1 needs no move and row 3 needs two. Running into the end on the way means that the
    // table is shorter than asked.
    for (long long l_n = 1; l_n < p_nRow; ++l_n) {
        p_set.MoveNext();
        if (p_set.IsEOF()) return false;
    }
    return true;
}

// Checks only the form of the number: "0" and "-1" pass here and are refused by MoveToRow.
bool ParseRow(const std::string& p_str, long long& p_nRow) {
    char* l_pEnd = nullptr;
    p_nRow = std::strtoll(p_str.c_str(), &l_pEnd, 10);
    // The whole text must be used up, so "12" passes and "12a" does not. Empty text needs its own
    // test, because there the end pointer also stands on a terminator.
    return !p_str.empty() && *l_pEnd == '\0';
}

// The arguments start with the verb, and Db has checked their number for that verb; the fixed
// indexes below depend on it.
int Run(const std::wstring& p_strFile, const std::vector<std::string>& p_args) {
    const std::string& l_strVerb = p_args[0];
    win::CDaoDatabase l_db;
    l_db.Open(p_strFile.c_str());
    if (l_strVerb == "tables") {
        win::CDaoTableDefInfo l_info;
        for (short l_n = 0, l_nCount = l_db.GetTableDefCount(); l_n < l_nCount; ++l_n) {
            l_db.GetTableDefInfo(l_n, l_info);
            std::cout << U(l_info.m_strName) << "\n";
        }
        return 0;
    }
    win::CDaoRecordset l_set(&l_db);
    // The table name goes into the SQL as typed, so a name that needs quoting in SQL must come
    // quoted. A dynaset can be edited, which set needs; rows and get share it.
    l_set.Open(win::dbOpenDynaset, (L"select * from " + W(p_args[1])).c_str());
    if (l_strVerb == "rows") {
        win::CDaoFieldInfo l_info;
        for (short l_n = 0; l_n < l_set.GetFieldCount(); ++l_n) {
            l_set.GetFieldInfo(l_n, l_info);
            std::cout << (l_n ? "\t" : "") << U(l_info.m_strName);
        }
        std::cout << "\n";
        for (; !l_set.IsEOF(); l_set.MoveNext()) {
            for (short l_n = 0; l_n < l_set.GetFieldCount(); ++l_n)
                std::cout << (l_n ? "\t" : "") << FieldText(l_set, l_n);
            std::cout << "\n";
        }
        return 0;
    }
    long long l_nRow = 0;
    if (!ParseRow(p_args[3], l_nRow)) return Usage("ROW is a number: " + p_args[3]);
    if (!MoveToRow(l_set, l_nRow)) {
        std::cerr << "quovane-machine db: " << p_args[1] << " has no row " << l_nRow << "\n";
        return 1;
    }
    if (l_strVerb == "get") {
        // Read without FieldText, so a field that cannot be converted ends as an error in Db and
        // not as "<binary>".
        std::cout << U(l_set.GetFieldValue(W(p_args[2]).c_str())) << "\n";
        return 0;
    }
    // DAO takes new field values only between Edit and Update, and without Update the change to
    // the row would be lost.
    l_set.Edit();
    l_set.SetFieldValue(W(p_args[2]).c_str(), W(p_args[4]).c_str());
    l_set.Update();
    return 0;
}

int Db(const std::vector<std::string>& p_args) {
    if (p_args.size() < 3) return Usage("DIR, FILE and what to do are needed");
    const std::vector<std::string> l_rest(p_args.begin() + 2, p_args.end());
    const std::string& l_strVerb = l_rest[0];
    // The counts include the verb itself: "get TABLE FIELD ROW" makes 4. Zero marks an unknown
    // verb.
    const size_t l_nWanted = l_strVerb == "create"   ? 2
                             : l_strVerb == "tables" ? 1
                             : l_strVerb == "rows"   ? 2
                             : l_strVerb == "get"    ? 4
                             : l_strVerb == "set"    ? 5
                                                     : 0;
    if (!l_nWanted) return Usage("unknown action '" + l_strVerb + "'");
    if (l_rest.size() != l_nWanted) return Usage("wrong number of arguments for " + l_strVerb);
    if (!AttachOrSay(p_args[0])) return 1;
    const std::wstring l_strFile = W(p_args[1]);
    // Has to branch off before Run, which would try to open a database that is still to be made.
    if (l_strVerb == "create") return Create(l_strFile, l_rest[1]);
    try {
        return Run(l_strFile, l_rest);
    } catch (const win::CDaoException& p_e) {
        std::cerr << "quovane-machine db: " << U(p_e.GetText()) << "\n";
        return 1;
    }
}

Registration g_db("db", {std::string(kUsage), Db});

} // namespace
} // namespace qvmachine
