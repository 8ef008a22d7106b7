/*
 * Checks how file masks are matched and what FindFirstFile and FindNextFile list. The matcher is
 * first tested alone against a table of masks and names, without a machine. The listing tests then
 * build a TestMachine, fill its folders and walk them from the first find to ERROR_NO_MORE_FILES.
 * The last test adds host links and requires the listing, a find by plain name and the attribute
 * query to agree on which of them exist.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace win;

struct WildCase {
    const wchar_t* pattern;
    const wchar_t* name;
    bool match;
};
// Matching follows Windows rules rather than plain globbing. "*.*" matches "readme" although it
// has no dot, while "*." matches only names without an extension. In "a?.txt" the "?" may stand
// for nothing before the dot, so "a.txt" matches, but in "a?c" it needs a character, so "ac"
// doesn't.
const WildCase kWild[] = {
    {L"*.*", L"readme", true},
    {L"*.*", L"a.b.c", true},
    {L"*.", L"readme", true},
    {L"*.", L"readme.txt", false},
    {L"*.TXT", L"notes.txt", true},
    {L"*.txt", L"notes.txt.bak", false},
    {L"a?c", L"abc", true},
    {L"a?c", L"ac", false},
    {L"*", L"", true},
    {L"data*.dat", L"DATA01.DAT", true},
    {L"*a*b*", L"xxaYYbzz", true},
    {L"*a*b", L"xxaYYbzz", false},
    {L"Recipe.", L"RECIPE", true},
    {L"*.ini", L"Ünïcode.INI", true},
    {L"*.txt", L"a.b.txt", true},
    // "name.*" also names the file without extension.
    {L"name.*", L"name", true},
    {L"name.*", L"name.tar.gz", true},
    {L"name.*", L"names", false},
    // "?" matches no character before a dot or at the end, and never the dot itself.
    {L"a?.txt", L"a.txt", true},
    {L"a?.txt", L"ab.txt", true},
    {L"a?.txt", L"abc.txt", false},
    {L"ab??", L"ab", true},
    {L"ab??", L"abcd", true},
    {L"ab??", L"abcde", false},
    {L"a?b", L"a.b", false},
    {L"a.?", L"a", true},
    // Several dots.
    {L"*.*.*", L"readme", true},
    {L"*.*.*", L"a.b.c", true},
    {L"*..*", L"a..b", true},
    {L"*..*", L"a.b", false},
    {L"*.b.*", L"a.b", true},
    {L"*.b.*", L"a.c", false},
    // Trailing dots and blanks of a mask.
    {L"*.txt ", L"a.txt", true},
    {L"abc. ", L"abc", true},
    {L"abc..", L"abc", true},
    {L"*. ", L"a.b", false},
    {L"*. ", L"ab", true},
};

TEST(Find, WindowsWildcardsWithoutCase) {
    for (const auto& l_c : kWild)
        EXPECT_EQ(fs::MatchFileWildcard(l_c.pattern, l_c.name), l_c.match)
            << text::WideToUtf8(l_c.pattern) << " / " << text::WideToUtf8(l_c.name);
}

TEST(Find, ListsInNtfsOrderWithDotEntriesBelowARoot) {
    qvtest::TestMachine l_machine;
    for (const wchar_t* l_psz :
         {L"C:\\D\\b.txt", L"C:\\D\\A.txt", L"C:\\D\\noext", L"C:\\D\\c.ini"})
        l_machine.WriteFile(l_psz, "x");
    l_machine.MakeDir(L"C:\\D\\Sub");
    // Returns the names in the order found. If the first find fails, the list holds the error code
    // in angle brackets instead, so one comparison covers both outcomes.
    auto l_list = [](const wchar_t* p_pszPattern) {
        std::vector<std::wstring> l_names;
        WIN32_FIND_DATAW l_data;
        HANDLE l_h = FindFirstFile(p_pszPattern, &l_data);
        if (l_h == INVALID_HANDLE_VALUE) {
            l_names.push_back(L"<" + std::to_wstring(GetLastError()) + L">");
            return l_names;
        }
        // FindFirstFile has already filled in the first entry, so the name is stored before
        // FindNextFile is called. A while loop would lose that entry.
        do l_names.push_back(l_data.cFileName);
        while (FindNextFile(l_h, &l_data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        FindClose(l_h);
        return l_names;
    };
    using V = std::vector<std::wstring>;
    // The order ignores case: "A.txt" comes before "b.txt", and "Sub" comes after "noext". An
    // order by character code would put "Sub" second among the real names.
    EXPECT_EQ(l_list(L"C:\\D\\*"),
              (V{L".", L"..", L"A.txt", L"b.txt", L"c.ini", L"noext", L"Sub"}));
    EXPECT_EQ(l_list(L"c:\\d\\*.TXT"), (V{L"A.txt", L"b.txt"}));
    // The dot entries and the folder count as names without an extension, so "*." lists them
    // beside "noext".
    EXPECT_EQ(l_list(L"C:\\D\\*."), (V{L".", L"..", L"noext", L"Sub"}));
    EXPECT_EQ(l_list(L"C:\\D\\SUB"), (V{L"Sub"}));
    // Code 2 means the folder exists but nothing matches; code 3 means the folder itself is
    // missing. A path ending in a backslash gives the same two codes, as it names no entry to
    // find.
    EXPECT_EQ(l_list(L"C:\\D\\*.none"), (V{L"<2>"}));
    EXPECT_EQ(l_list(L"C:\\Missing\\*"), (V{L"<3>"}));
    EXPECT_EQ(l_list(L"C:\\D\\"), (V{L"<2>"}));
    EXPECT_EQ(l_list(L"C:\\Missing\\"), (V{L"<3>"}));
    EXPECT_EQ(l_list(L"C:\\D\\noext.*"), (V{L"noext"}));
    EXPECT_EQ(l_list(L"C:\\D\\b.txt. "), (V{L"b.txt"}));
    EXPECT_EQ(l_list(L"C:\\D\\?.txt"), (V{L"A.txt", L"b.txt"}));
    // No "." or ".." at a drive root.
    EXPECT_EQ(l_list(L"E:\\*"), (V{L"<2>"}));
}

TEST(Find, ListsOnlyHostLinksThePathMapWouldFollow) {
    qvtest::TestMachine l_machine;
    qvtest::TempDir l_outside;
    l_machine.MakeDir(L"C:\\L");
    l_machine.MakeDir(L"C:\\Data");
    l_machine.WriteFile(L"D:\\other.txt", "x");
    const std::string l_strDir = l_machine.Root() + "/drives/C/L/";
    // The flag says whether the link's target can be reached through drive C, and so whether the
    // link should be visible at all.
    struct LinkCase {
        const char* name;
        std::string target;
        bool listed;
    };
    // Being inside the machine's root isn't enough: the link to machine.ini lies outside the
    // drives and the one to D leaves its own drive, so both stay hidden.
    const LinkCase kLinks[] = {
        {"data", l_machine.Root() + "/drives/C/Data", true},
        {"ini", l_machine.Root() + "/machine.ini", false},
        {"otherdrive", l_machine.Root() + "/drives/D/other.txt", false},
        {"outside", l_outside.Path(), false},
    };
    for (const auto& l_c : kLinks)
        ASSERT_EQ(::symlink(l_c.target.c_str(), (l_strDir + l_c.name).c_str()), 0) << l_c.name;

    std::vector<std::wstring> l_listed;
    WIN32_FIND_DATAW l_data;
    HANDLE l_h = FindFirstFile(L"C:\\L\\*", &l_data);
    ASSERT_NE(l_h, INVALID_HANDLE_VALUE);
    do l_listed.push_back(l_data.cFileName);
    while (FindNextFile(l_h, &l_data));
    FindClose(l_h);
    EXPECT_EQ(l_listed, (std::vector<std::wstring>{L".", L"..", L"data"}));
    for (const auto& l_c : kLinks) {
        // The plain name agrees with the listing and with opening it.
        std::wstring l_strPath = L"C:\\L\\" + text::Utf8ToWide(l_c.name);
        l_h = FindFirstFile(l_strPath.c_str(), &l_data);
        EXPECT_EQ(l_h != INVALID_HANDLE_VALUE, l_c.listed) << l_c.name;
        if (l_h != INVALID_HANDLE_VALUE) FindClose(l_h);
        // A hidden link must also look missing to GetFileAttributes; otherwise a program could
        // open a name that it can't list.
        EXPECT_EQ(GetFileAttributes(l_strPath.c_str()) != INVALID_FILE_ATTRIBUTES, l_c.listed)
            << l_c.name;
    }
}
