// The db command run as a technician runs it, and the databases a template's SQL files give.

#include "tests/support/SqlDatabase.h"
#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qvtest::RunTool;

// Makes the folders above the file first, as an ofstream does not create them. The path has to
// contain a folder.
void WriteHostFile(const std::string& p_strPath, const std::string& p_strText) {
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path());
    std::ofstream(p_strPath, std::ios::binary) << p_strText;
}

TEST(CmdDb, ReadsAndWritesWhatTheProgramSees) {
    qvtest::TestMachine l_machine;
    qvtest::TempDir l_temp;
    const std::string l_strSql = l_temp.Path() + "/recipe.sql";
    // The rows cover the kinds of value the listing has to tell apart: a blob, printed as
    // <binary>, and NULL, printed as an empty field, so the second row reads "456", nothing, "2",
    // nothing.
    WriteHostFile(l_strSql, "CREATE TABLE Machine(Type TEXT, Number TEXT, Station INTEGER, Pic);"
                            "INSERT INTO Machine VALUES ('123', '4711', 1, x'00'), "
                            "('456', NULL, 2, NULL); CREATE TABLE Log(Line);");
    // Only the folder is made, so the first create finds no database there.
    l_machine.MakeDir(L"D:\\Recipe");
    // The cases run in order on one database, and later ones rest on earlier ones. The second
    // create fails because the file is there by then; row 2 has no Number until set writes 4712;
    // Station still reads 1 after "one" was refused. Rows count from 1, so 0 and 3 are both
    // outside a table of two. Exit 1 is a well-formed command that failed, exit 2 a command line
    // that was not understood.
    const struct {
        std::vector<std::string> args; // after "db DIR FILE"
        int nExit;
        const char* out;
    } l_cases[] = {
        {{"create", l_strSql}, 0, ""},
        {{"create", l_strSql}, 1, ""},
        {{"tables"}, 0, "Log\nMachine\n"},
        {{"rows", "machine"},
         0,
         "Type\tNumber\tStation\tPic\n123\t4711\t1\t<binary>\n456\t\t2\t\n"},
        {{"get", "Machine", "Number", "1"}, 0, "4711\n"},
        {{"set", "Machine", "Number", "2", "4712"}, 0, ""},
        {{"get", "Machine", "number", "2"}, 0, "4712\n"},
        {{"set", "Machine", "Station", "1", "one"}, 1, ""},
        {{"get", "Machine", "Station", "1"}, 0, "1\n"},
        {{"get", "Machine", "Number", "0"}, 1, ""},
        {{"get", "Machine", "Number", "3"}, 1, ""},
        {{"get", "Machine'", "Number", "1"}, 1, ""},
        {{"get", "Machine", "Number", "x"}, 2, ""},
        {{"get", "Machine", "Number"}, 2, ""},
        {{"drop", "Machine"}, 2, ""},
    };
    for (const auto& c : l_cases) {
        // Each case holds just the part after the file, so {"tables"} runs as db DIR
        // D:\Recipe\Recipe.mdb tables.
        std::vector<std::string> l_args{"db", l_machine.Root(), "D:\\Recipe\\Recipe.mdb"};
        l_args.insert(l_args.end(), c.args.begin(), c.args.end());
        const qvtest::ToolRun l_run = RunTool(l_args);
        // All cases share these lines, so the message names the command and its last argument to
        // tell which one failed.
        EXPECT_EQ(l_run.nExit, c.nExit) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(l_run.strOut, c.out) << c.args[0] << " " << c.args.back();
    }
    // Read with SQLite itself, not through the tool. group_concat skips NULL, so the second number
    // shows that the set reached the file.
    EXPECT_EQ(qvtest::QuerySqlDatabase(l_machine, L"D:\\Recipe\\Recipe.mdb",
                                       "SELECT group_concat(Number, ',') FROM Machine"),
              "4711,4712");
    // No SQLite file: the DAO error, nothing else.
    l_machine.WriteFile(L"D:\\Recipe\\Other.mdb", std::string(200, 'x'));
    EXPECT_EQ(RunTool({"db", l_machine.Root(), "D:\\Recipe\\Other.mdb", "tables"}).nExit, 1);
    // The failed open must not have turned the file into a database or shortened it.
    EXPECT_EQ(l_machine.ReadFile(L"D:\\Recipe\\Other.mdb"), std::string(200, 'x'));
}

TEST(CmdDb, TemplateSqlFilesBecomeDatabases) {
    qvtest::TempDir l_templates, l_roots;
    const std::string l_strTemplate = l_templates.Path() + "/plant";
    WriteHostFile(l_strTemplate + "/machine.ini", "[Drives]\nC=fixed\nD=fixed\n");
    // The name without .sql is the database to make: this file becomes D:\Recipe\Recipe.mdb in the
    // new root, and the SQL file itself is not carried over.
    WriteHostFile(l_strTemplate + "/drives/D/Recipe/Recipe.mdb.sql",
                  "CREATE TABLE Machine(Number TEXT); INSERT INTO Machine VALUES ('4711');");
    ::setenv("QUOVANE_TEMPLATES", l_templates.Path().c_str(), 1);
    const std::string l_strRoot = l_roots.Path() + "/pc";
    // The tool runs as a child process and inherits QUOVANE_TEMPLATES, which is how it finds
    // "plant" in this test's own folder.
    EXPECT_EQ(RunTool({"create", l_strRoot, "--template", "plant"}).nExit, 0);
    EXPECT_FALSE(std::filesystem::exists(l_strRoot + "/drives/D/Recipe/Recipe.mdb.sql"));
    const qvtest::ToolRun l_run =
        RunTool({"db", l_strRoot, "D:\\Recipe\\Recipe.mdb", "get", "Machine", "Number", "1"});
    EXPECT_EQ(l_run.nExit, 0);
    EXPECT_EQ(l_run.strOut, "4711\n");

    // SQL that fails ends the command with an error, and no database file is left.
    WriteHostFile(l_strTemplate + "/drives/D/Bad.mdb.sql", "CREATE TABLE");
    // The template still holds the good Recipe.mdb.sql, so one bad file is enough to fail the
    // whole command. The root has a new name because "pc" is already made.
    EXPECT_EQ(RunTool({"create", l_roots.Path() + "/bad", "--template", "plant"}).nExit, 1);
    EXPECT_FALSE(std::filesystem::exists(l_roots.Path() + "/bad/drives/D/Bad.mdb"));
    ::unsetenv("QUOVANE_TEMPLATES");
}

} // namespace
