// One field of one row of the recipe database.

#include "machineconfig/QVDatabase.h"

#include "tests/machineconfig/FinderFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads and writes single fields of a small database that SetUp creates anew for a test. A
// QVDatabase is given its file and opened; table, field and row then select the cell for Read or
// Write, and GetValue returns the text of the last read. Field and row may change while the
// database is open. Results are checked a second time with SQL, past the class under test.
class QVDatabaseTest : public qvtest::FinderTest {
protected:
    // The base SetUp has to come first, because the database is created on its m_machine.
    void SetUp() override {
        FinderTest::SetUp();
        qvtest::MakeSqlDatabase(m_machine, kDb,
                                "CREATE TABLE Machine(Name TEXT, Count INTEGER, Ratio REAL);"
                                "INSERT INTO Machine VALUES ('first', 12, 0.25), (NULL, -3, 1e-7),"
                                " ('third', NULL, NULL);"
                                "CREATE TABLE \"Odd'Name\"(Name TEXT); INSERT INTO \"Odd'Name\" "
                                "VALUES ('odd');");
    }
    static constexpr const wchar_t* kDb = L"D:\\Recipe\\Recipe.mdb";
};

// A NULL field is a successful read with an empty text, whereas row 0, row 4 of three or an
// unknown name makes Read fail. The name with DROP TABLE must be taken as one unknown name; the
// final count of 3 shows that it was not run.
TEST_F(QVDatabaseTest, ReadsTheFieldOfARowCountedFromOne) {
    const struct {
        const wchar_t* table;
        const wchar_t* field;
        std::uint32_t nRow;
        bool bRead;
        const wchar_t* value;
    } l_cases[] = {
        {L"Machine", L"Name", 1, true, L"first"},
        {L"machine", L"COUNT", 1, true, L"12"},
        {L"Machine", L"Ratio", 1, true, L"0.25"},
        {L"Machine", L"Name", 2, true, L""}, // NULL
        {L"Machine", L"Count", 2, true, L"-3"},
        {L"Machine", L"Ratio", 2, true, L"1e-07"},
        {L"Machine", L"Name", 3, true, L"third"},
        {L"Machine", L"Name", 0, false, nullptr},
        {L"Machine", L"Name", 4, false, nullptr},
        {L"Machine", L"Missing", 1, false, nullptr},
        {L"Odd'Name", L"Name", 1, true, L"odd"},
        {L"Machine'", L"Name", 1, false, nullptr},
        {L"Machine; DROP TABLE Machine", L"Name", 1, false, nullptr},
        {L"", L"Name", 1, false, nullptr},
        {L"Machine", L"", 1, false, nullptr},
    };
    for (const auto& c : l_cases) {
        QVDatabase l_db;
        ASSERT_TRUE(l_db.SetFile(kDb));
        l_db.SetTable(c.table);
        l_db.SetField(c.field);
        l_db.SetRow(c.nRow);
        // Open succeeds even for a missing or empty table name; the name first matters in Read.
        ASSERT_TRUE(l_db.Open());
        EXPECT_EQ(l_db.Read(), c.bRead) << c.table << " " << c.field << " " << c.nRow;
        // A null value marks a failed read, after which GetValue is not compared.
        if (c.value) {
            EXPECT_EQ(l_db.GetValue(), c.value) << c.table << " " << c.field << " " << c.nRow;
        }
    }
    EXPECT_EQ(qvtest::QuerySqlDatabase(m_machine, kDb, "SELECT count(*) FROM Machine"), "3");
}

TEST_F(QVDatabaseTest, FilesThatAreNoDatabase) {
    m_machine.WriteFile(L"D:\\Recipe\\Other.mdb", std::string(4096, '\0'));
    QVDatabase l_db;
    EXPECT_FALSE(l_db.Open()); // no file set
    EXPECT_FALSE(l_db.SetFile(L"D:\\Recipe\\Missing.mdb"));
    EXPECT_FALSE(l_db.Open());
    // SetFile accepts this file because it exists; that it is no database comes out in Open.
    ASSERT_TRUE(l_db.SetFile(L"D:\\Recipe\\Other.mdb"));
    EXPECT_FALSE(l_db.Open());
    EXPECT_TRUE(Logged("DAO error 3343"));
    EXPECT_FALSE(l_db.Read());
}

TEST_F(QVDatabaseTest, WritesWhatTheFieldTakes) {
    QVDatabase l_db;
    ASSERT_TRUE(l_db.SetFile(kDb));
    l_db.SetTable(L"Machine");
    l_db.SetRow(3);
    ASSERT_TRUE(l_db.Open());
    l_db.SetField(L"Count");
    // The number column refuses the whole text instead of taking the leading 4711.
    EXPECT_FALSE(l_db.Write(L"4711a"));
    EXPECT_TRUE(Logged("DAO error 3421"));
    EXPECT_TRUE(l_db.Write(L"4711"));
    l_db.SetField(L"Name");
    EXPECT_TRUE(l_db.Write(L"new"));
    l_db.SetRow(0);
    EXPECT_FALSE(l_db.Write(L"none"));
    // quote() puts text in quotes and leaves NULL bare, so a real NULL can't be confused with a
    // text. The row 0 write has changed nothing.
    EXPECT_EQ(
        qvtest::QuerySqlDatabase(m_machine, kDb,
                                 "SELECT group_concat(quote(Name) || ':' || quote(Count), ' ') "
                                 "FROM Machine"),
        "'first':12 NULL:-3 'new':4711");
}

TEST_F(QVDatabaseTest, OneEndingLeavesTheOtherOpen) {
    // Held by pointer so that it can be destroyed while the second object is still open on the
    // same file.
    auto l_pFirst = std::make_unique<QVDatabase>();
    QVDatabase l_second;
    for (QVDatabase* l_p : {l_pFirst.get(), &l_second}) {
        ASSERT_TRUE(l_p->SetFile(kDb));
        l_p->SetTable(L"Machine");
        l_p->SetField(L"Name");
        l_p->SetRow(1);
        ASSERT_TRUE(l_p->Open());
    }
    l_pFirst.reset();
    EXPECT_TRUE(l_second.Read());
    EXPECT_EQ(l_second.GetValue(), L"first");
    l_second.Close();
    // A second Close must do no harm.
    l_second.Close();
    EXPECT_FALSE(l_second.Read());
}

} // namespace
