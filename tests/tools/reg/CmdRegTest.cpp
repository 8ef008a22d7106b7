// The reg command run as a technician runs it, against a machine root of the test's own.

#include "tests/support/TestMachine.h"
#include "tests/support/ToolRun.h"
#include "win/core/Errors.h"
#include "win/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::ToolRun;

ToolRun Tool(const std::vector<std::string>& p_args) {
    return qvtest::RunTool(p_args);
}

// RunCases puts "reg" and the machine's root in front of args. A row needs at least two entries,
// the verb and its key, because a failed check prints args[0] and args[1]. In the tables below
// nExit is 0 for done, 1 for a key, value or file that is missing or in the way, and 2 for
// arguments the command rejects.
struct Case {
    std::vector<std::string> args; // after "reg DIR"
    int nExit;
    std::string out;
};

// Runs each case in order on the machine, its exit code and output checked.
template <size_t N> void RunCases(const qvtest::TestMachine& p_machine, const Case (&p_cases)[N]) {
    // The rows share one machine, so each row finds what the rows before it left. Moving or
    // removing a row changes what later rows should expect. The checks are EXPECTs: a failed row
    // is reported and the rest still run, so one fault can show up in several rows.
    for (const auto& c : p_cases) {
        std::vector<std::string> l_args = {"reg", p_machine.Root()};
        l_args.insert(l_args.end(), c.args.begin(), c.args.end());
        ToolRun l_run = Tool(l_args);
        EXPECT_EQ(l_run.nExit, c.nExit) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(l_run.strOut, c.out) << c.args[0] << " " << c.args[1];
    }
}

// Walks one key through its whole life: filled with each value type, read back, listed, exported,
// then taken apart until nothing is left. The get row in small letters has to find the key and
// value stored in capitals.
TEST(CmdReg, SetsReadsListsExportsAndDeletes) {
    qvtest::TestMachine l_machine;
    const std::string l_strKey = "HKLM\\SOFTWARE\\Tolvek\\Line";
    // The sizes of the type rows count the closing null: Line "7" is 8 characters and so 9 units,
    // %windir%\x is 10 and so 11. They are multiplied by sizeof(wchar_t), since that width differs
    // between platforms. A list prints subkeys first, each with a trailing backslash, then values
    // in the order they were set. The second list differs from the first by exactly the deleted
    // Ams and Empty. The refused dword and qword rows must leave no "Bad" value, or the second
    // list would show it.
    const Case l_cases[] = {
        {{"set", l_strKey, "Name", "sz", "Line \"7\""}, 0, ""},
        {{"set", l_strKey, "Build", "dword", "0x2a"}, 0, ""},
        {{"set", l_strKey, "Ams", "binary", "0a,0a,01,01"}, 0, ""},
        {{"set", l_strKey, "Ips", "multi_sz", "10.0.0.1", "10.0.0.2"}, 0, ""},
        {{"set", l_strKey + "\\Axis", "", "expand_sz", "%windir%\\x"}, 0, ""},
        {{"set", l_strKey + "\\Empty"}, 0, ""},
        {{"get", "hkey_local_machine\\software\\tolvek\\line", "build"},
         0,
         "dword:0x0000002a (42)\n"},
        {{"get", l_strKey, "Name"}, 0, "sz:\"Line \\\"7\\\"\"\n"},
        {{"get", l_strKey, "Missing"}, 1, ""},
        // Type and stored size, strings counted in the program's wchar_t as it stores them.
        {{"type", l_strKey, "Build"}, 0, "REG_DWORD, 4 bytes\n"},
        {{"type", l_strKey, "Name"},
         0,
         "REG_SZ, " + std::to_string(9 * sizeof(wchar_t)) + " bytes\n"},
        {{"type", l_strKey, "Ams"}, 0, "REG_BINARY, 4 bytes\n"},
        {{"type", l_strKey + "\\Axis"},
         0,
         "REG_EXPAND_SZ, " + std::to_string(11 * sizeof(wchar_t)) + " bytes\n"},
        {{"type", l_strKey, "Missing"}, 1, ""},
        {{"list", l_strKey},
         0,
         "Axis\\\nEmpty\\\n\"Name\"=sz:\"Line \\\"7\\\"\"\n\"Build\"=dword:0x0000002a (42)\n"
         "\"Ams\"=binary:0a,0a,01,01\n\"Ips\"=multi_sz:\"10.0.0.1\",\"10.0.0.2\"\n"},
        {{"export", l_strKey + "\\Axis"},
         0,
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvek\\Line\\Axis]\n@=expand_sz:\"%windir%\\\\x\"\n\n"},
        {{"set", l_strKey, "Bad", "dword", "-1"}, 2, ""},
        {{"set", l_strKey, "Bad", "qword", "1"}, 2, ""},
        {{"list", "HKXX\\SOFTWARE"}, 2, ""},
        {{"delete", l_strKey, "Ams"}, 0, ""},
        {{"get", l_strKey, "Ams"}, 1, ""},
        // A key as RegDeleteKey deletes it: refused while it has subkeys; a tree as RegDeleteTree.
        {{"delete", l_strKey}, 1, ""},
        {{"delete", l_strKey + "\\Empty"}, 0, ""},
        {{"list", l_strKey},
         0,
         "Axis\\\n\"Name\"=sz:\"Line \\\"7\\\"\"\n\"Build\"=dword:0x0000002a (42)\n"
         "\"Ips\"=multi_sz:\"10.0.0.1\",\"10.0.0.2\"\n"},
        {{"deltree", l_strKey}, 0, ""},
        {{"list", l_strKey}, 1, ""},
        {{"delete", "HKLM"}, 2, ""},
        {{"deltree", "HKLM"}, 2, ""},
    };
    RunCases(l_machine, l_cases);
}

// A technician saves a key to a hive file and brings it back, as the program's backup does.
TEST(CmdReg, SavesAKeyToAHiveFileAndRestoresIt) {
    qvtest::TestMachine l_machine;
    // The key is saved with one subkey, so that the restored copy must bring back a tree and not
    // just the values of one key.
    const std::string l_strKey = "HKLM\\SOFTWARE\\Tolvek\\Line";
    const std::string l_strFile = "C:\\Temp\\line.hiv";
    // Between save and restore the rows change Name and add a subkey. The export afterwards shows
    // the old name and no "Added", which proves that a restore replaces the key's content and does
    // not merge into it. The name is spelled as UTF-8 bytes, and the escape \xbc ends at the "l",
    // which is no hex digit.
    const Case l_cases[] = {
        {{"set", l_strKey, "Name", "sz", "M\xc3\xbcller"}, 0, ""},
        {{"set", l_strKey + "\\Axis", "Speed", "dword", "5"}, 0, ""},
        {{"save", l_strKey, l_strFile}, 0, ""},
        {{"save", l_strKey, l_strFile}, 1, ""}, // RegSaveKey makes a new file only
        {{"save", l_strKey + "\\Missing", "C:\\Temp\\x.hiv"}, 1, ""},
        {{"set", l_strKey, "Name", "sz", "changed"}, 0, ""},
        {{"set", l_strKey + "\\Added"}, 0, ""},
        {{"restore", l_strKey, l_strFile}, 0, ""},
        {{"export", l_strKey},
         0,
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvek\\Line]\n\"Name\"=sz:\"M\xc3\xbcller\"\n\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvek\\Line\\Axis]\n\"Speed\"=dword:0x00000005 (5)\n\n"},
        // Into a key that is not there yet.
        {{"restore", "HKLM\\SOFTWARE\\Copy", l_strFile}, 0, ""},
        {{"get", "HKLM\\SOFTWARE\\Copy\\Axis", "Speed"}, 0, "dword:0x00000005 (5)\n"},
        {{"restore", l_strKey, "C:\\Temp\\missing.hiv"}, 1, ""},
        {{"save", l_strKey}, 2, ""},
    };
    RunCases(l_machine, l_cases);
    EXPECT_TRUE(l_machine.Exists(L"C:\\Temp\\line.hiv"));
}

// Checks the two sides against each other: the tool writes the value and the registry functions
// read it in the test's own process. The other tables compare the tool only with itself, so a
// store that only the tool understood would pass there.
TEST(CmdReg, WritesWhatTheProgramReads) {
    qvtest::TestMachine l_machine;
    ASSERT_EQ(Tool({"reg", l_machine.Root(), "set", "HKCU\\Software\\Tolvek\\Restart", "Restart",
                    "dword", "1"})
                  .nExit,
              0);
    win::HKEY l_h = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, L"Software\\Tolvek\\Restart", 0,
                                win::KEY_READ, &l_h),
              0);
    // l_cb goes in as the size of the buffer, 4 bytes for a DWORD. With a smaller figure the query
    // would report more data instead of filling l_dw.
    win::DWORD l_dw = 0, l_cb = 4;
    EXPECT_EQ(win::RegQueryValueEx(l_h, L"Restart", nullptr, nullptr,
                                   reinterpret_cast<win::BYTE*>(&l_dw), &l_cb),
              0);
    EXPECT_EQ(l_dw, 1u);
    win::RegCloseKey(l_h);
}

// The program keeps its connection, its prepared statements and its handle open while the tool
// changes the key from another process: every read after a change sees it.
TEST(CmdReg, TheProgramSeesEachChangeTheToolMakesMeanwhile) {
    qvtest::TestMachine l_machine;
    const std::string l_strKey = "HKLM\\SOFTWARE\\Tolvek\\Shared";
    win::HKEY l_h = nullptr;
    // This handle stays open until the key has been deleted. Opening a new one for each read would
    // hide a stale view, which is what the test looks for.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tolvek\\Shared", 0, nullptr,
                                  0, win::KEY_ALL_ACCESS, nullptr, &l_h, nullptr),
              0);
    // Puts the value and the failure into one number: a successful read gives the count itself, a
    // failed one the error code negated. The counts used here are positive, so the two cannot be
    // confused, and a failed check prints the error code.
    auto l_count = [&] {
        win::DWORD l_dw = 0, l_cb = 4;
        win::LSTATUS l_n = win::RegQueryValueEx(l_h, L"Count", nullptr, nullptr,
                                                reinterpret_cast<win::BYTE*>(&l_dw), &l_cb);
        return l_n ? -static_cast<long>(l_n) : static_cast<long>(l_dw);
    };
    // Asks the open handle how many values the key has. This catches a stale key summary, which a
    // query for a single value by name would not show.
    auto l_values = [&] {
        win::DWORD l_n = 0;
        win::RegQueryInfoKey(l_h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &l_n,
                             nullptr, nullptr, nullptr, nullptr);
        return l_n;
    };
    const win::DWORD l_dwOne = 1;
    ASSERT_EQ(win::RegSetValueEx(l_h, L"Count", 0, win::REG_DWORD,
                                 reinterpret_cast<const win::BYTE*>(&l_dwOne), 4),
              0);
    // Both reads come before the tool's first change, so whatever the handle's side keeps between
    // reads is already filled when the changes start.
    EXPECT_EQ(l_count(), 1);
    EXPECT_EQ(l_values(), 1u);
    // Three changes in a row, to 2, 3 and 4: a reader that refreshed just once would pass the
    // first round and fail the second.
    for (int l_n = 2; l_n <= 4; ++l_n) {
        ASSERT_EQ(
            Tool({"reg", l_machine.Root(), "set", l_strKey, "Count", "dword", std::to_string(l_n)})
                .nExit,
            0);
        EXPECT_EQ(l_count(), l_n);
    }
    // A new value beside Count raises the number of values from 1 to 2, while the loop above only
    // replaced data and left it at 1.
    ASSERT_EQ(Tool({"reg", l_machine.Root(), "set", l_strKey, "Added", "sz", "x"}).nExit, 0);
    EXPECT_EQ(l_values(), 2u);
    ASSERT_EQ(Tool({"reg", l_machine.Root(), "delete", l_strKey}).nExit, 0);
    // The key has no subkeys, so the delete went through although a handle is open. That handle
    // stays valid as a handle, but reads through it answer that the key is deleted, here as the
    // negated code.
    EXPECT_EQ(l_count(), -static_cast<long>(win::ERROR_KEY_DELETED));
    win::RegCloseKey(l_h);
    // Opening by name gives a different error from the old handle's: the name is simply not found.
    // The open fails, so there is no second handle to close.
    EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tolvek\\Shared", 0,
                                win::KEY_READ, &l_h),
              win::ERROR_FILE_NOT_FOUND);
}

} // namespace
