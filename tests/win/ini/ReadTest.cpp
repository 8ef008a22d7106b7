/*
 * Checks what the private profile functions read from an INI file: single strings, numbers, lists
 * of keys and sections, and whole sections. Each test sets up a TestMachine, writes the file as
 * raw bytes and then calls the functions with Windows paths, which the machine maps to host files.
 * The string and number rules are tables run against one common text, kIni. The other tests use
 * small files of their own for buffer sizes, missing files, narrow forms, reads at thread end and
 * links in the path.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace win;

namespace {

const wchar_t* const kFile = L"C:\\Quovane\\Test.ini";

// Reads one string from kFile and returns as many characters as the call reports; p_pnResult, if
// given, receives that count. p_nSize includes the closing NUL.
std::wstring Read(const wchar_t* p_pszSection, const wchar_t* p_pszKey,
                  const wchar_t* p_pszDefault = L"dflt", DWORD p_nSize = 260,
                  DWORD* p_pnResult = nullptr) {
    std::wstring l_buf(p_nSize, L'#');
    DWORD l_n =
        GetPrivateProfileString(p_pszSection, p_pszKey, p_pszDefault, &l_buf[0], p_nSize, kFile);
    if (p_pnResult) *p_pnResult = l_n;
    // The count leaves out the closing NUL, so the NUL must stand exactly at that index; the #
    // filling makes a missing one visible.
    EXPECT_EQ(l_buf[l_n], L'\0');
    return l_buf.substr(0, l_n);
}

// Splits a NUL-separated list as the functions return it.
std::wstring Joined(const std::wstring& p_strBuf) {
    std::wstring l_str = p_strBuf;
    // Each NUL becomes a bar, so a list can be compared as one string: A, b, A with the closing
    // NUL reads A|b|A||.
    for (auto& l_ch : l_str)
        if (l_ch == L'\0') l_ch = L'|';
    return l_str;
}

// The order of the lines matters. Dup occurs twice and the section name returns in lower case
// after Second, so a lookup that took the last match instead of the first would give other
// results. AfterBracket follows a value that looks like a header, to show that its section goes
// on.
const char* const kIni = "; settings of the test\r\n"
                         "[Quovane]\r\n"
                         "  Computerini = c:\\Computer.ini  \r\n"
                         "Quoted=\"  two blanks  \"\r\n"
                         "Single='x'\r\n"
                         "HalfQuoted=\"abc\r\n"
                         "Mixed=\"abc'\r\n"
                         "Empty=\r\n"
                         "NoEquals\r\n"
                         ";Commented=1\r\n"
                         "Inner=a;b=c\r\n"
                         "Dup=first\r\n"
                         "Dup=second\r\n"
                         "Minus=-1\r\n"
                         "Digits=12ab\r\n"
                         "Plus= +7\r\n"
                         "Letters=abc\r\n"
                         "Hex=0x10\r\n"
                         "Big=4294967297\r\n"
                         "QuotedInt=\"42\"\r\n"
                         "Umlaut=\xE4\x80\r\n"
                         "\tTabbed\t=t\r\n"
                         "Bracket=[no section]\r\n"
                         "AfterBracket=yes\r\n"
                         "[ Second ]\r\n"
                         "Key=2\r\n"
                         "[quovane]\r\n"
                         "Later=hidden\r\n"
                         "   [Spaced]\r\n"
                         "K = s\r\n";

struct StringCase {
    const wchar_t* section;
    const wchar_t* key;
    // May be null, which gives an empty string when the key is missing.
    const wchar_t* def;
    const wchar_t* expected;
};
// Quotes are dropped only as a matching pair around the whole value: Quoted and Single lose
// theirs, HalfQuoted and Mixed keep what they have.
const StringCase kStrings[] = {
    {L"Quovane", L"Computerini", L"dflt", L"c:\\Computer.ini"},
    {L"QUOVANE", L"computerINI", L"dflt", L"c:\\Computer.ini"}, // names without case
    {L"Quovane", L"Quoted", L"dflt", L"  two blanks  "},        // quotes dropped, inside kept
    {L"Quovane", L"Single", L"dflt", L"x"},
    {L"Quovane", L"HalfQuoted", L"dflt", L"\"abc"},
    {L"Quovane", L"Mixed", L"dflt", L"\"abc'"},
    {L"Quovane", L"Empty", L"dflt", L""},
    {L"Quovane", L"NoEquals", L"dflt", L"dflt"}, // no "=": no key
    {L"Quovane", L";Commented", L"dflt", L"dflt"},
    {L"Quovane", L"Commented", L"dflt", L"dflt"},
    {L"Quovane", L"Inner", L"dflt", L"a;b=c"}, // only the first "=" splits
    {L"Quovane", L"Dup", L"dflt", L"first"},
    {L"Quovane", L"Later", L"dflt", L"dflt"}, // the first section of a name is read
    {L"Quovane", L"Umlaut", L"dflt", L"\u00E4\u20AC"},
    {L"Second", L"Key", L"dflt", L"2"},
    {L"Second", L"Missing", L"dflt", L"dflt"},
    {L"Missing", L"Key", L"dflt", L"dflt"},
    {L"Missing", L"Key", nullptr, L""},
    {L"Missing", L"Key", L"trailing   ", L"trailing"}, // Windows drops the default's blanks
    {L" Quovane ", L" Single ", L"dflt", L"x"},        // asked names lose their spaces too
    // Windows strips spaces only: a tab belongs to the name, in the file and as asked.
    {L"Quovane", L"\tTabbed\t", L"dflt", L"t"},
    {L"Quovane", L"Tabbed", L"dflt", L"dflt"},
    {L"Quovane", L"\tSingle", L"dflt", L"dflt"},
    // A "[" inside a value starts no section; one after leading spaces does.
    {L"Quovane", L"Bracket", L"dflt", L"[no section]"},
    {L"Quovane", L"AfterBracket", L"dflt", L"yes"},
    {L"no section]", L"AfterBracket", L"dflt", L"dflt"},
    {L"Spaced", L"k", L"dflt", L"s"},
    {L"quovane", L"K", L"dflt", L"dflt"}, // the header ends the section before it
};

} // namespace

TEST(GetPrivateProfileString, Rules) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, kIni);
    for (const auto& c : kStrings)
        EXPECT_EQ(Read(c.section, c.key, c.def), c.expected) << c.section << L"/" << c.key;
    // The last error tells an empty value from a missing key. Empty= is a key, so the call
    // succeeds; a line without an equals sign is none, and the error is ERROR_FILE_NOT_FOUND
    // although the file exists.
    Read(L"Quovane", L"Empty");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    Read(L"Quovane", L"NoEquals");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(GetPrivateProfileString, CutsToTheBufferLessOne) {
    qvtest::TestMachine l_machine;
    const std::string l_strLong(300, 'v');
    l_machine.WriteFile(kFile, "[S]\r\nLong=" + l_strLong + "\r\nShort=abc\r\n");
    DWORD l_n = 0;
    // The value has 300 characters; 260 less the NUL leaves 259, and the count is what was copied,
    // not the full length.
    EXPECT_EQ(Read(L"S", L"Long", L"", 260, &l_n), std::wstring(259, L'v'));
    EXPECT_EQ(l_n, 259u);
    EXPECT_EQ(Read(L"S", L"Short", L"", 3, &l_n), L"ab");
    EXPECT_EQ(l_n, 2u);
    // One character has room for the NUL alone.
    EXPECT_EQ(Read(L"S", L"Short", L"", 1, &l_n), L"");
    EXPECT_EQ(l_n, 0u);
    // The default is cut the same way.
    EXPECT_EQ(Read(L"S", L"Missing", L"defaultvalue", 5, &l_n), L"defa");
    wchar_t l_c = L'#';
    // With a size of 0 not even the NUL may be written, so the character must keep its #.
    EXPECT_EQ(GetPrivateProfileString(L"S", L"Short", L"", &l_c, 0, kFile), 0u);
    EXPECT_EQ(l_c, L'#');
}

TEST(GetPrivateProfileString, MissingFileOrFolderGivesTheDefault) {
    qvtest::TestMachine l_machine;
    EXPECT_EQ(Read(L"S", L"K", L"dflt"), L"dflt");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    wchar_t l_sz[16];
    // A missing folder and a missing drive act like a missing file: the default is copied, and its
    // length, 1, is returned.
    EXPECT_EQ(GetPrivateProfileString(L"S", L"K", L"x", l_sz, 16, L"C:\\NoFolder\\a.ini"), 1u);
    EXPECT_STREQ(l_sz, L"x");
    EXPECT_EQ(GetPrivateProfileString(L"S", L"K", L"x", l_sz, 16, L"Q:\\a.ini"), 1u);
}

TEST(GetPrivateProfileString, NullKeyAndNullSectionList) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, "[One]\r\nA=1\r\nb=2\r\nA=3\r\nnokey\r\n[Two]\r\n[one]\r\nC=4\r\n");
    std::wstring l_buf(64, L'#');
    // A name that occurs twice is listed twice, as Windows lists it.
    DWORD l_n = GetPrivateProfileString(L"ONE", nullptr, L"", &l_buf[0], 64, kFile);
    // Three names of one character, each with its NUL, make 6. The NUL that closes the list is not
    // counted, so the checks take one character more than the count.
    EXPECT_EQ(l_n, 6u);
    EXPECT_EQ(Joined(l_buf.substr(0, l_n + 1)), L"A|b|A||");
    // A null section asks for the section names, whatever the key is.
    l_n = GetPrivateProfileString(nullptr, L"ignored", L"", &l_buf[0], 64, kFile);
    EXPECT_EQ(Joined(l_buf.substr(0, l_n + 1)), L"One|Two|one||");
    l_n = GetPrivateProfileSectionNames(&l_buf[0], 64, kFile);
    EXPECT_EQ(Joined(l_buf.substr(0, l_n + 1)), L"One|Two|one||");
    // A list that does not fit is cut and still ends with two NULs.
    l_buf.assign(64, L'#');
    l_n = GetPrivateProfileString(nullptr, nullptr, L"", &l_buf[0], 5, kFile);
    // Two of the 5 characters go to the closing NULs, which leaves 3. Here the count omits the NUL
    // after the name, unlike the 6 of the full list above.
    EXPECT_EQ(l_n, 3u);
    EXPECT_EQ(Joined(l_buf.substr(0, 5)), L"One||");
    // An empty section lists nothing.
    l_n = GetPrivateProfileString(L"Two", nullptr, L"", &l_buf[0], 64, kFile);
    EXPECT_EQ(l_n, 0u);
    // The buffer still held One from the call before, so both NULs must come from this call.
    EXPECT_EQ(Joined(l_buf.substr(0, 2)), L"||");
}

TEST(GetPrivateProfileString, BareNameLiesInTheWindowsFolder) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Windows\\Bare.ini", "[S]\r\nK=win\r\n");
    wchar_t l_sz[16];
    GetPrivateProfileString(L"S", L"K", L"", l_sz, 16, L"bare.INI");
    EXPECT_STREQ(l_sz, L"win");
}

// The default is signed but the result is not, so -3 comes back as 4294967293.
struct IntCase {
    const wchar_t* key;
    INT def;
    UINT expected;
};
// Reading stops at the first character that is no digit: 12ab gives 12 and 0x10 gives 0. A value
// without leading digits is 0, not the default; the default is for an empty value or a missing
// key. Big is 2 to the 32nd plus 1, which leaves 1.
const IntCase kInts[] = {
    {L"Minus", 5, static_cast<UINT>(-1)},
    {L"Digits", 5, 12},
    {L"Plus", 5, 7},
    {L"Letters", 5, 0},
    {L"Hex", 5, 0},
    {L"Big", 5, 1}, // wraps like the 32-bit value Windows keeps
    {L"QuotedInt", 5, 42},
    {L"Empty", 5, 5},
    {L"Missing", 5, 5},
    {L"Missing", -3, static_cast<UINT>(-3)},
};

TEST(GetPrivateProfileInt, Rules) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, kIni);
    for (const auto& c : kInts)
        EXPECT_EQ(GetPrivateProfileInt(L"Quovane", c.key, c.def, kFile), c.expected) << c.key;
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(L"quovane", L"minus", 0, kFile)), -1);
    // A missing file gives the default too.
    EXPECT_EQ(GetPrivateProfileInt(L"Quovane", L"Minus", 9, L"C:\\none.ini"), 9u);
}

TEST(GetPrivateProfileSection, ListsThePairs) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, "[S]\r\n; note\r\n A = 1 \r\nB=\"q\"\r\nstray\r\n[T]\r\nC=3\r\n");
    std::wstring l_buf(64, L'#');
    DWORD l_n = GetPrivateProfileSection(L"s", &l_buf[0], 64, kFile);
    // Spaces around name and value are gone, but the quotes stay, unlike in a read of a single
    // string. The comment and the line without an equals sign are left out.
    EXPECT_EQ(Joined(l_buf.substr(0, l_n + 1)), L"A=1|B=\"q\"||");
    // A=1 with its NUL is 4 and B="q" with its NUL is 6; the closing NUL is not counted.
    EXPECT_EQ(l_n, 10u);
    l_n = GetPrivateProfileSection(L"None", &l_buf[0], 64, kFile);
    EXPECT_EQ(l_n, 0u);
}

TEST(GetPrivateProfileString, NarrowFormsUseWindows1252) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, "[CD1_Setup]\r\nName=M\xFCller\r\n");
    char l_sz[50];
    // In 1252 each of the six letters is one byte, so the count in bytes equals the count in
    // characters.
    EXPECT_EQ(GetPrivateProfileStringA("cd1_setup", "NAME", "", l_sz, 50, "C:\\Quovane\\Test.ini"),
              6u);
    EXPECT_STREQ(l_sz, "M\xFCller");
    EXPECT_TRUE(
        WritePrivateProfileStringA("CD1_Setup", "Other", "\xE9t\xE9", "C:\\Quovane\\Test.ini"));
    EXPECT_EQ(GetPrivateProfileIntA("CD1_Setup", "Missing", 4, "C:\\Quovane\\Test.ini"), 4u);
    EXPECT_EQ(l_machine.ReadFile(kFile), "[CD1_Setup]\r\nName=M\xFCller\r\nOther=\xE9t\xE9\r\n");
}

// A read from a destructor that runs after the thread's other thread objects are gone, as a
// static object's does at the end of the process, still reads the file.
TEST(GetPrivateProfileString, ReadsWhileTheThreadEnds) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(kFile, "[S]\r\nK=late\r\n");
    // Declared outside the thread because the destructor writes to it after the thread's function
    // has returned.
    std::wstring l_strLate;
    struct LateReader {
        std::wstring* pstrOut = nullptr;
        ~LateReader() {
            // Without a target the destructor reads nothing.
            if (pstrOut) *pstrOut = Read(L"S", L"K");
        }
    };
    std::thread l_thread([&] {
        // Made before the thread's first read, so it goes after what that read made.
        thread_local LateReader t_reader;
        t_reader.pstrOut = &l_strLate;
        // This read has to come after t_reader is made: objects of a thread are destroyed in
        // reverse order, so the destructor then reads when whatever this call set up for the
        // thread has gone.
        EXPECT_EQ(Read(L"S", L"K"), L"late");
    });
    // The result may be looked at only after the join, which waits for the destructors of the
    // thread's objects as well.
    l_thread.join();
    EXPECT_EQ(l_strLate, L"late");
}

// The file is found as every path is: by its names in any case, through a host link that stays
// on the drive, and never through one that leaves it.
TEST(GetPrivateProfileString, FindsTheFileAsThePathMapDoes) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"C:\\Quovane\\Sub\\Real.ini", "[S]\r\nK=real\r\n");
    qvtest::TempDir l_outside;
    // The stream is a temporary, so the file is closed and complete at the end of this statement.
    std::ofstream(l_outside.Path() + "/Out.ini") << "[S]\r\nK=outside\r\n";
    const std::string l_strQuovane = l_machine.HostPath(L"C:\\Quovane");
    // Linked leads to a folder on the same drive and is followed; Out.ini leads out of it, so
    // reading through it must give the default and not outside.
    ASSERT_EQ(::symlink((l_strQuovane + "/Sub").c_str(), (l_strQuovane + "/Linked").c_str()), 0);
    ASSERT_EQ(
        ::symlink((l_outside.Path() + "/Out.ini").c_str(), (l_strQuovane + "/Out.ini").c_str()), 0);
    struct Case {
        const wchar_t* pszFile;
        const wchar_t* pszValue;
    };
    // The last two paths treat a file as a folder and a folder as a file; both give the default.
    const Case kCases[] = {
        {L"C:\\Quovane\\Sub\\Real.ini", L"real"},        {L"c:\\QUOVANE\\sub\\REAL.INI", L"real"},
        {L"C:\\Quovane\\Linked\\Real.ini", L"real"},     {L"C:\\Quovane\\Out.ini", L"dflt"},
        {L"C:\\Quovane\\Sub\\Real.ini\\x.ini", L"dflt"}, {L"C:\\Quovane\\Sub", L"dflt"},
    };
    for (const Case& l_c : kCases) {
        wchar_t l_sz[16];
        GetPrivateProfileString(L"S", L"K", L"dflt", l_sz, 16, l_c.pszFile);
        EXPECT_STREQ(l_sz, l_c.pszValue) << text::WideToUtf8(l_c.pszFile);
    }
}
