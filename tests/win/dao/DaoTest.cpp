// The recipe database through the DAO classes, on SQLite files the tests make on the host.

#include "win/dao/DaoDatabase.h"
#include "win/dao/DaoEngine.h"
#include "win/dao/DaoRecordset.h"

#include "tests/support/SqlDatabase.h"
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using namespace win;

// Make and Query both work on this path, so a test can check in SQL what the DAO calls left in the
// file.
const wchar_t kDb[] = L"D:\\Recipe\\Recipe.mdb";

// The DAO number the call throws, 0 when it throws nothing.
template <typename F> long DaoError(F p_call) {
    // Only CDaoException is turned into a number; another exception type passes through and fails
    // the test.
    try {
        p_call();
    } catch (const CDaoException& p_e) {
        return p_e.GetErrorCode();
    }
    return 0;
}

// Gives each test its own machine. Make and Query reach the file through SQL directly, so the
// classes under test are not used to check themselves.
class DaoTest : public ::testing::Test {
protected:
    // May run again on an existing file, as the update test does to reset a row between cases.
    void Make(const std::string& p_strSql) { qvtest::MakeSqlDatabase(m_machine, kDb, p_strSql); }
    std::string Query(const std::string& p_strSql) {
        return qvtest::QuerySqlDatabase(m_machine, kDb, p_strSql);
    }
    qvtest::TestMachine m_machine;
};

TEST_F(DaoTest, FieldsReadAsTextInRowidOrder) {
    // Rows added out of rowid order: the record set follows the rowid, not the storage.
    Make("CREATE TABLE Values1(v);"
         "INSERT INTO Values1(rowid, v) VALUES (9, x'00ff'), (1, NULL), (5, 0.1), (2, 42),"
         " (4, 2.5), (3, -7), (6, 1e20), (7, 3.0), (8, 'Größe 10');");
    // Rowids 1 to 8 in order: NULL reads as empty text, 3.0 loses its fraction, and 1e20 takes an
    // exponent. Rowid 9, the blob, is left out because it has no text form.
    const wchar_t* const l_expected[] = {L"",    L"42",    L"-7", L"2.5",
                                         L"0.1", L"1e+20", L"3",  L"Größe 10"};
    CDaoDatabase l_db;
    l_db.Open(kDb);
    CDaoRecordset l_set(&l_db);
    l_set.Open(dbOpenDynaset, L"select * from Values1");
    EXPECT_FALSE(l_set.IsBOF());
    for (const wchar_t* l_psz : l_expected) {
        ASSERT_FALSE(l_set.IsEOF()) << l_psz;
        // The column is declared as v; field names match without regard to case.
        EXPECT_EQ(l_set.GetFieldValue(L"V"), l_psz);
        l_set.MoveNext();
    }
    ASSERT_FALSE(l_set.IsEOF());
    // A blob fails only when its value is read. The row is still current, and MoveNext can pass
    // it.
    EXPECT_EQ(DaoError([&] { l_set.GetFieldValue(L"v"); }), DAO_CONVERSION_ERROR);
    l_set.MoveNext();
    EXPECT_TRUE(l_set.IsEOF());
    // Past the last row, reading, moving and editing all raise the same error.
    EXPECT_EQ(DaoError([&] { l_set.GetFieldValue(L"v"); }), DAO_NO_CURRENT_RECORD);
    EXPECT_EQ(DaoError([&] { l_set.MoveNext(); }), DAO_NO_CURRENT_RECORD);
    EXPECT_EQ(DaoError([&] { l_set.Edit(); }), DAO_NO_CURRENT_RECORD);
}

TEST(DaoReal, ShortestTextThatReadsBackEqual) {
    for (double l_d : {0.1, 1.0 / 3.0, 123456.789, -2.5e-8, 1e300})
        EXPECT_EQ(std::stod(text::WideToUtf8(dao::RealText(l_d))), l_d);
    // Seventeen digits would give 0.29999999999999999, which also reads back equal; the shorter
    // text has to win.
    EXPECT_EQ(dao::RealText(0.3), L"0.3");
}

TEST_F(DaoTest, OpenRefusesWhatIsNoDatabase) {
    Make("CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    // The explicit length of 16 keeps the five zero bytes, which a plain C string would cut off.
    m_machine.WriteFile(L"D:\\Recipe\\Other.mdb",
                        std::string("Standard DB\0\0\0\0\0", 16) + std::string(2000, 'x'));
    m_machine.WriteFile(L"D:\\Recipe\\Empty.mdb", "");
    // A valid header over a damaged first page.
    std::string l_strDamaged = m_machine.ReadFile(kDb);
    // The SQLite file header fills the first 100 bytes. Overwriting from byte 100 leaves it valid,
    // so the damage shows up only when the page itself is read.
    for (size_t l_n = 100; l_n < 200 && l_n < l_strDamaged.size(); ++l_n)
        l_strDamaged[l_n] = '\x7f';
    m_machine.WriteFile(L"D:\\Recipe\\Damaged.mdb", l_strDamaged);
    m_machine.MakeDir(L"D:\\Recipe\\Folder.mdb");
    // Paths match without regard to case, a folder counts as a missing file, and a connect string
    // naming another format is refused even for a good database.
    const struct {
        const wchar_t* name;
        const wchar_t* connect;
        long nError;
    } l_cases[] = {
        {kDb, L"", 0},
        {L"d:\\RECIPE\\recipe.MDB", L"", 0},
        {L"D:\\Recipe\\Missing.mdb", L"", DAO_FILE_NOT_FOUND},
        {L"Q:\\Recipe.mdb", L"", DAO_FILE_NOT_FOUND},
        {L"D:\\Recipe\\Folder.mdb", L"", DAO_FILE_NOT_FOUND},
        {L"D:\\Recipe\\Other.mdb", L"", DAO_NOT_A_DATABASE},
        {L"D:\\Recipe\\Empty.mdb", L"", DAO_NOT_A_DATABASE},
        {L"D:\\Recipe\\Damaged.mdb", L"", DAO_DATABASE_DAMAGED},
        {kDb, L"dBASE IV;", DAO_NO_ISAM},
    };
    for (const auto& c : l_cases) {
        CDaoDatabase l_db;
        EXPECT_EQ(DaoError([&] { l_db.Open(c.name, FALSE, FALSE, c.connect); }), c.nError)
            << c.name;
        // A failed Open must leave the object closed, not half open.
        EXPECT_EQ(l_db.IsOpen() != FALSE, c.nError == 0) << c.name;
    }
    // Nothing was made of the empty file.
    EXPECT_EQ(m_machine.ReadFile(L"D:\\Recipe\\Empty.mdb"), "");
}

TEST_F(DaoTest, OpenMeetsAFileHeldWithoutSharing) {
    Make("CREATE TABLE t(a);");
    // Share mode 0 refuses every other open until the handle is closed. The same CDaoDatabase then
    // opens, so the earlier failure leaves nothing behind.
    HANDLE l_h = CreateFile(kDb, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    CDaoDatabase l_db;
    EXPECT_EQ(DaoError([&] { l_db.Open(kDb); }), DAO_ACCESS_DENIED);
    CloseHandle(l_h);
    EXPECT_EQ(DaoError([&] { l_db.Open(kDb); }), 0);
}

TEST_F(DaoTest, OnlyTablesTheDatabaseListsAndOnlyTheSelectForm) {
    Make("CREATE TABLE Recipe(Name); INSERT INTO Recipe VALUES ('A');"
         "CREATE TABLE \"Odd\"\"Name\"(Name); INSERT INTO \"Odd\"\"Name\" VALUES ('B');"
         "CREATE VIEW Everything AS SELECT * FROM Recipe;");
    // Whatever follows "from" is taken as one table name, so "Recipe where 1=1" is a table that
    // does not exist rather than a filter. A quote inside a name needs no escaping, while views
    // and SQLite's own schema table are not offered. Statements of another shape, or without a
    // name, give DAO_NOT_SUPPORTED instead.
    const struct {
        const wchar_t* sql;
        long nError;
        const wchar_t* value;
    } l_cases[] = {
        {L"select * from Recipe", 0, L"A"},
        {L"  SELECT\t*  FROM   recipe  ", 0, L"A"},
        {L"select * from [Recipe]", 0, L"A"},
        {L"select * from Odd\"Name", 0, L"B"},
        // A table name completed from outside input never reaches the SQL unchecked.
        {L"select * from Recipe where 1=1", DAO_NO_SUCH_TABLE, nullptr},
        {L"select * from Recipe; DROP TABLE Recipe", DAO_NO_SUCH_TABLE, nullptr},
        {L"select * from \"Recipe\"", DAO_NO_SUCH_TABLE, nullptr},
        {L"select * from Recipe'", DAO_NO_SUCH_TABLE, nullptr},
        {L"select * from Everything", DAO_NO_SUCH_TABLE, nullptr},
        {L"select * from sqlite_schema", DAO_NO_SUCH_TABLE, nullptr},
        {L"select * from Missing", DAO_NO_SUCH_TABLE, nullptr},
        {L"select Name from Recipe", DAO_NOT_SUPPORTED, nullptr},
        {L"delete from Recipe", DAO_NOT_SUPPORTED, nullptr},
        {L"select * from ", DAO_NOT_SUPPORTED, nullptr},
    };
    CDaoDatabase l_db;
    l_db.Open(kDb);
    for (const auto& c : l_cases) {
        CDaoRecordset l_set(&l_db);
        EXPECT_EQ(DaoError([&] { l_set.Open(dbOpenDynaset, c.sql); }), c.nError) << c.sql;
        if (c.value) {
            EXPECT_EQ(l_set.GetFieldValue(L"name"), c.value) << c.sql;
        }
    }
    // The row is still there, so neither the DROP nor the delete text was run.
    EXPECT_EQ(Query("SELECT count(*) FROM Recipe"), "1");
    // The view is not counted. Recipe was created first yet sits at index 1, as in a list sorted
    // by name, where Odd"Name comes before it.
    ASSERT_EQ(l_db.GetTableDefCount(), 2);
    CDaoTableDefInfo l_info;
    l_db.GetTableDefInfo(1, l_info);
    EXPECT_EQ(l_info.m_strName, L"Recipe");
}

TEST_F(DaoTest, UpdateConvertsAsTheColumnTakesIt) {
    Make("CREATE TABLE Machine(n INTEGER, r REAL, t TEXT, d DATETIME, x);"
         "INSERT INTO Machine VALUES (1, 1.5, 'old', '2020-01-01', 'x');"
         "INSERT INTO Machine VALUES (2, 2.5, 'second', NULL, NULL);");
    // The whole text has to convert: " -5 " passes with its spaces, but "12ab" and "4.5" are no
    // integers. Twenty nines exceed 64 bits and 1e400 exceeds a double, and both are refused
    // rather than clipped. After a refusal, the stored column shows the value the row was reset
    // to.
    const struct {
        const wchar_t* field;
        const wchar_t* value;
        long nError;
        const char* stored; // typeof and value after the update
    } l_cases[] = {
        {L"n", L"42", 0, "integer 42"},
        {L"N", L" -5 ", 0, "integer -5"},
        {L"n", L"4.5", DAO_CONVERSION_ERROR, "integer 1"},
        {L"n", L"12ab", DAO_CONVERSION_ERROR, "integer 1"},
        {L"n", L"", DAO_CONVERSION_ERROR, "integer 1"},
        {L"n", L"99999999999999999999", DAO_CONVERSION_ERROR, "integer 1"},
        {L"r", L"2.25", 0, "real 2.25"},
        {L"r", L"+7", 0, "real 7.0"},
        {L"r", L"abc", DAO_CONVERSION_ERROR, "real 1.5"},
        {L"r", L"1e400", DAO_CONVERSION_ERROR, "real 1.5"},
        {L"t", L"new text", 0, "text new text"},
        {L"t", L"123", 0, "text 123"},
        {L"d", L"2024-05-06", 0, "text 2024-05-06"},
        {L"x", L"'; DROP TABLE Machine; --", 0, "text '; DROP TABLE Machine; --"},
        {L"missing", L"1", DAO_NO_SUCH_FIELD, nullptr},
    };
    CDaoDatabase l_db;
    l_db.Open(kDb);
    for (const auto& c : l_cases) {
        // Runs before the record set opens, so each case starts from the same first row whatever
        // the last one stored.
        Make("UPDATE Machine SET n = 1, r = 1.5, t = 'old', d = '2020-01-01', x = 'x' "
             "WHERE rowid = 1;");
        CDaoRecordset l_set(&l_db);
        l_set.Open(AFX_DAO_USE_DEFAULT_TYPE, L"select * from Machine");
        l_set.Edit();
        EXPECT_EQ(DaoError([&] { l_set.SetFieldValue(c.field, c.value); }), c.nError)
            << c.field << " " << c.value;
        // Called after a refused value too: the edit is still open, and Update must not throw.
        l_set.Update();
        if (!c.stored) continue;
        const std::string l_strColumn = text::WideToUtf8(text::ToLower(c.field));
        EXPECT_EQ(Query("SELECT typeof(" + l_strColumn + ") || ' ' || " + l_strColumn +
                        " FROM Machine WHERE rowid = 1"),
                  c.stored)
            << c.field << " " << c.value;
        // Guards against an update that reaches beyond the current row.
        EXPECT_EQ(Query("SELECT t FROM Machine WHERE rowid = 2"), "second");
    }
    // The record set shows what the file holds after an update.
    CDaoRecordset l_set(&l_db);
    l_set.Open(dbOpenDynaset, L"select * from Machine");
    l_set.MoveNext();
    l_set.Edit();
    l_set.SetFieldValue(L"r", L"3.50");
    l_set.SetFieldValue(L"t", L"changed");
    l_set.Update();
    // Set as "3.50" but read as "3.5": the value comes back from the REAL column, not from the
    // text handed in.
    EXPECT_EQ(l_set.GetFieldValue(L"r"), L"3.5");
    EXPECT_EQ(Query("SELECT t FROM Machine WHERE rowid = 2"), "changed");
    // Update ended the edit, so setting a field or updating again needs a new Edit.
    EXPECT_EQ(DaoError([&] { l_set.SetFieldValue(L"t", L"no edit"); }), DAO_UPDATE_WITHOUT_EDIT);
    EXPECT_EQ(DaoError([&] { l_set.Update(); }), DAO_UPDATE_WITHOUT_EDIT);
}

TEST_F(DaoTest, UpdateWaitsOutAndThenReportsAnotherWritersLock) {
    Make("CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('old');");
    // A short wait keeps the expected failure quick. The setting outlives the test, hence the
    // return to the default further down.
    dao::SetLockWaitMs(50);
    sqlite3* l_pOther = nullptr;
    ASSERT_EQ(sqlite3_open(m_machine.HostPath(kDb).c_str(), &l_pOther), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, and the open transaction holds it until
    // the ROLLBACK.
    ASSERT_EQ(sqlite3_exec(l_pOther, "BEGIN IMMEDIATE; UPDATE t SET v = 'theirs';", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    CDaoDatabase l_db;
    l_db.Open(kDb);
    CDaoRecordset l_set(&l_db);
    l_set.Open(dbOpenDynaset, L"select * from t");
    EXPECT_EQ(l_set.GetFieldValue(L"v"), L"old"); // readers go on under a writer's lock
    l_set.Edit();
    l_set.SetFieldValue(L"v", L"ours");
    EXPECT_EQ(DaoError([&] { l_set.Update(); }), DAO_LOCKED);
    sqlite3_exec(l_pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(l_pOther);
    dao::SetLockWaitMs(dao::kDefaultLockWaitMs);
    // Neither writer's value remains: theirs was rolled back and ours never got in.
    EXPECT_EQ(Query("SELECT v FROM t"), "old");
    // The same record set goes on without being reopened once the lock is gone.
    l_set.Edit();
    l_set.SetFieldValue(L"v", L"ours");
    l_set.Update();
    EXPECT_EQ(Query("SELECT v FROM t"), "ours");
}

TEST_F(DaoTest, ReadOnlyFileAndSnapshotTakeNoUpdate) {
    Make("CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('old');");
    CDaoDatabase l_db;
    l_db.Open(kDb);
    CDaoRecordset l_snapshot(&l_db);
    l_snapshot.Open(dbOpenSnapshot, L"select * from t");
    // A snapshot refuses as early as Edit, whereas the read-only file below lets Edit and
    // SetFieldValue pass and refuses at Update.
    EXPECT_EQ(DaoError([&] { l_snapshot.Edit(); }), DAO_READ_ONLY);
    l_db.Close();

    // Set while the database is closed, so the next Open meets the attribute.
    ASSERT_TRUE(SetFileAttributes(kDb, FILE_ATTRIBUTE_READONLY));
    l_db.Open(kDb);
    CDaoRecordset l_set(&l_db);
    l_set.Open(dbOpenDynaset, L"select * from t");
    l_set.Edit();
    l_set.SetFieldValue(L"v", L"new");
    EXPECT_EQ(DaoError([&] { l_set.Update(); }), DAO_READ_ONLY);
    EXPECT_EQ(Query("SELECT v FROM t"), "old");
}

TEST_F(DaoTest, CloseEndsItsRecordSetsAndAfxDaoTermNoOtherDatabase) {
    Make("CREATE TABLE t(v); INSERT INTO t VALUES ('a'), ('b');");
    CDaoDatabase l_first, l_second;
    l_first.Open(kDb);
    l_second.Open(kDb);
    CDaoRecordset l_firstSet(&l_first), l_secondSet(&l_second);
    l_firstSet.Open(dbOpenDynaset, L"select * from t");
    l_secondSet.Open(dbOpenDynaset, L"select * from t");
    // Closing the database ends its record set as well: moving it reports a closed object, not a
    // missing record.
    l_first.Close();
    AfxDaoTerm();
    EXPECT_EQ(DaoError([&] { l_firstSet.MoveNext(); }), DAO_OBJECT_CLOSED);
    EXPECT_TRUE(l_second.IsOpen());
    // The second database has the same file open and is untouched by both calls, so its set moves
    // on to the second row.
    l_secondSet.MoveNext();
    EXPECT_EQ(l_secondSet.GetFieldValue(0), L"b");
    // A record set may be constructed on a closed database; the error comes when it is opened.
    CDaoRecordset l_closedDb(&l_first);
    EXPECT_EQ(DaoError([&] { l_closedDb.Open(dbOpenDynaset, L"select * from t"); }),
              DAO_OBJECT_CLOSED);
}

TEST_F(DaoTest, CreateDatabaseFromSqlMakesTheWholeFileOrNone) {
    std::string l_strError;
    m_machine.MakeDir(L"D:\\Recipe");
    // Results are Windows error codes, with 0 for success.
    EXPECT_EQ(
        dao::CreateDatabaseFromSql(kDb, "CREATE TABLE t(v); INSERT INTO t VALUES (7);", l_strError),
        0u);
    EXPECT_EQ(Query("SELECT v FROM t"), "7");
    EXPECT_EQ(dao::CreateDatabaseFromSql(kDb, "CREATE TABLE u(v);", l_strError), ERROR_FILE_EXISTS);
    // One schema entry means table u was not added to the existing file.
    EXPECT_EQ(Query("SELECT count(*) FROM sqlite_schema"), "1");
    // The first statement is valid and the second fails, so a file holding only table t would be a
    // half-made database. The error text has to name the missing table.
    EXPECT_EQ(dao::CreateDatabaseFromSql(L"D:\\Recipe\\Bad.mdb",
                                         "CREATE TABLE t(v); INSERT INTO nowhere VALUES (1);",
                                         l_strError),
              ERROR_INVALID_DATA);
    EXPECT_NE(l_strError.find("nowhere"), std::string::npos) << l_strError;
    EXPECT_FALSE(m_machine.Exists(L"D:\\Recipe\\Bad.mdb"));
    // A missing folder on a present drive and a drive that is not ready give different codes.
    EXPECT_EQ(dao::CreateDatabaseFromSql(L"D:\\NoFolder\\x.mdb", "", l_strError),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(dao::CreateDatabaseFromSql(L"F:\\x.mdb", "", l_strError), ERROR_NOT_READY);
    // Nothing but the database is left in the folder.
    std::vector<std::string> l_names;
    WIN32_FIND_DATAW l_find;
    HANDLE l_h = FindFirstFile(L"D:\\Recipe\\*", &l_find);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    // FindFirstFile already delivers the first entry, so the body runs before FindNextFile. Names
    // beginning with a dot are skipped, which drops the "." and ".." entries.
    do {
        if (l_find.cFileName[0] != L'.') l_names.push_back(text::WideToUtf8(l_find.cFileName));
    } while (FindNextFile(l_h, &l_find));
    FindClose(l_h);
    // Comparing the full list also catches a leftover working file, not just Bad.mdb.
    EXPECT_EQ(l_names, std::vector<std::string>{"Recipe.mdb"});
}

} // namespace
