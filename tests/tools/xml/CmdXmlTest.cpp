// The xml command run as a technician runs it: what each reader of a settings file would
// apply, with passwords masked and missing children named, and the file left as it was.

#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::RunTool;

// Each oddity here is matched by a line of the expected output: a comment broken over two lines,
// one user with PasswordEncr and one with a plain Password and nothing else, a path with a
// variable, a share without a remark, and a DWORD written in hex. The line ends are CR LF, which
// matters both for the comment and for the check that the file is unchanged.
const char* const kFile = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                          "<SysMgmt Active=\"1\">\r\n"
                          "<Users><Operator><PasswordEncr>B48D8ABB887A2A5A50B1AE0D</PasswordEncr>"
                          "<Flags>UF_SCRIPT</Flags><Groups>Operators</Groups><Comment>line\r\n"
                          "two</Comment><PasswordExpired>0</PasswordExpired></Operator>"
                          "<Service><Password>Plain-9</Password></Service></Users>\r\n"
                          "<Shares><Data><Path>%TEMP%\\Data</Path><MaxUses>-1</MaxUses>"
                          "<Access>(A;;FA;;;WD)</Access></Data></Shares>\r\n"
                          "<RegistrySettings><a><HKEY>HKEY_LOCAL_MACHINE</HKEY><Key>SOFTWARE\\X"
                          "</Key><Variable>V</Variable><DWORD>0x10</DWORD></a></RegistrySettings>"
                          "</SysMgmt>\r\n";

// First lists the whole file, then one section of it, then runs the calls that must fail. The file
// is written once and serves all the runs that read it.
TEST(CmdXml, ListsWhatEachReaderWouldApply) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Quovane\\Computer.xml", kFile);

    qvtest::ToolRun l_run = RunTool({"xml", l_machine.Root(), "C:\\Quovane\\Computer.xml"});
    EXPECT_EQ(l_run.nExit, 0);
    // Sections come in the command's own order, not the file's, where Users stands first; sections
    // the file lacks are shown with 0 items. Children are ordered the same way: Access comes
    // before MaxUses here but after it in the file. XML reading turns the CR LF in the comment
    // into one line feed, which is printed as a backslash and an n. Service has no PasswordEncr,
    // but that is not listed as missing because Password supplies the password.
    EXPECT_EQ(l_run.strOut, "[RegistrySettings] 1 item\n"
                            "  a\n"
                            "    HKEY = \"HKEY_LOCAL_MACHINE\"\n"
                            "    Key = \"SOFTWARE\\X\"\n"
                            "    Variable = \"V\"\n"
                            "    DWORD = \"0x10\" -> not a 32-bit decimal: the item fails\n"
                            "[IniSettings] 0 items\n"
                            "[Groups] 0 items\n"
                            "[Users] 2 items\n"
                            "  Operator\n"
                            "    PasswordEncr = (masked)\n"
                            "    Flags = \"UF_SCRIPT\"\n"
                            "    Groups = \"Operators\"\n"
                            "    Comment = \"line\\ntwo\"\n"
                            "    PasswordExpired = \"0\"\n"
                            "    password: from PasswordEncr\n"
                            "  Service\n"
                            "    Password = (masked)\n"
                            "    password: from Password (plain)\n"
                            "    missing: Flags, Groups, Comment, PasswordExpired\n"
                            "[Shares] 1 item\n"
                            "  Data\n"
                            "    Path = \"%TEMP%\\Data\" -> \"C:\\Temp\\Data\"\n"
                            "    Access = \"(A;;FA;;;WD)\"\n"
                            "    MaxUses = \"-1\" -> unlimited\n"
                            "    missing: Remark\n"
                            "[FileAccess] 0 items\n"
                            "[SystemPriveleges] 0 items\n"
                            "[RegistryAccess] 0 items\n");
    // Stands on its own beside the full comparison, so the password stays guarded even when
    // someone edits the expected text above.
    EXPECT_EQ(l_run.strOut.find("Plain-9"), std::string::npos);
    // Compares every byte, line ends included, so reading the file and saving it again in a tidier
    // form would fail.
    EXPECT_EQ(l_machine.ReadFile(L"C:\\Quovane\\Computer.xml"), kFile);

    // A fourth argument limits the output to the named section.
    l_run = RunTool({"xml", l_machine.Root(), "C:\\Quovane\\Computer.xml", "Shares"});
    EXPECT_EQ(l_run.nExit, 0);
    // rfind with position 0 can match at the very start only, so this asks whether the output
    // begins with the Shares heading.
    EXPECT_EQ(l_run.strOut.rfind("[Shares] 1 item\n", 0), 0u);
    EXPECT_EQ(l_run.strOut.find("[Users]"), std::string::npos);

    // An unknown section and a missing file argument are mistakes in the call and give 2. A file
    // that is absent or cannot be parsed gives 1.
    EXPECT_EQ(RunTool({"xml", l_machine.Root(), "C:\\Quovane\\Computer.xml", "Nothing"}).nExit, 2);
    EXPECT_EQ(RunTool({"xml", l_machine.Root()}).nExit, 2);
    EXPECT_EQ(RunTool({"xml", l_machine.Root(), "C:\\Quovane\\Missing.xml"}).nExit, 1);
    // The first 100 characters end two characters into the PasswordEncr text, with four elements
    // still open, so the file is not well-formed XML.
    l_machine.WriteFile(L"C:\\Quovane\\Cut.xml", std::string(kFile).substr(0, 100));
    EXPECT_EQ(RunTool({"xml", l_machine.Root(), "C:\\Quovane\\Cut.xml"}).nExit, 1);
}

} // namespace
