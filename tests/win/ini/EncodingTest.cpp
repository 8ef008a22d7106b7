/*
 * Checks which encoding the private profile functions use for a file and what they do with damaged
 * content. The first two bytes decide: FF FE means UTF-16 little endian, anything else is
 * Windows-1252, and a write keeps the encoding it finds. Each test puts raw bytes into a
 * TestMachine, reads through the wide functions, writes a key and compares the whole file byte for
 * byte.
 */
#include "tests/support/TestMachine.h"
#include "win/Windows.h"

#include <gtest/gtest.h>

#include <string>

using namespace win;

namespace {

const wchar_t* const kFile = L"C:\\Quovane\\Enc.ini";

std::string Utf16(const std::wstring& p_str) {
    return std::string("\xFF\xFE", 2) + text::WideToUtf16Le(p_str);
}

// Returns as many characters as the call reports, so a wrong count shows up as missing text or as
// leftover # signs. The size includes the closing NUL: 260 gives at most 259 characters.
std::wstring Read(const wchar_t* p_pszSection, const wchar_t* p_pszKey, DWORD p_nSize = 260) {
    std::wstring l_buf(p_nSize, L'#');
    DWORD l_n = GetPrivateProfileString(p_pszSection, p_pszKey, L"dflt", &l_buf[0], p_nSize, kFile);
    return l_buf.substr(0, l_n);
}

} // namespace

TEST(IniEncoding, Utf16WithByteOrderMarkIsReadAndWrittenAsUtf16) {
    qvtest::TestMachine l_machine;
    const std::wstring l_strBefore =
        L"; \u03A9 note\r\n[Gr\u00FC\u00DFe]\r\nName=\u03A9\u20AC\U0001F600\r\n";
    l_machine.WriteFile(kFile, Utf16(l_strBefore));
    // The file has U+00FC where this asks for U+00DC, so matching without case must reach beyond
    // ASCII. The last character of the value takes a surrogate pair.
    EXPECT_EQ(Read(L"GR\u00DC\u00DFE", L"name"), L"\u03A9\u20AC\U0001F600");
    ASSERT_TRUE(WritePrivateProfileString(L"Gr\u00FC\u00DFe", L"Other", L"\u0416", kFile));
    EXPECT_EQ(l_machine.ReadFile(kFile), Utf16(l_strBefore + L"Other=\u0416\r\n"));
}

TEST(IniEncoding, OtherFilesAreWindows1252) {
    qvtest::TestMachine l_machine;
    // 0x81 has no character in 1252; it survives a write untouched, as does every other byte.
    const std::string l_strBefore = "[S]\r\nA=\x80\x81\xFF\r\n";
    l_machine.WriteFile(kFile, l_strBefore);
    EXPECT_EQ(Read(L"S", L"A"), L"\u20AC\u0081\u00FF");
    ASSERT_TRUE(WritePrivateProfileString(L"S", L"B", L"caf\u00E9 \u03A9", kFile));
    // A character without a 1252 form becomes "?", as Windows writes it.
    EXPECT_EQ(l_machine.ReadFile(kFile), l_strBefore + "B=caf\xE9 ?\r\n");
}

TEST(IniEncoding, NewFilesAreWindows1252) {
    qvtest::TestMachine l_machine;
    ASSERT_TRUE(WritePrivateProfileString(L"S", L"K", L"\u00E9", kFile));
    EXPECT_EQ(l_machine.ReadFile(kFile), "[S]\r\nK=\xE9\r\n");
}

// Damaged files are read as far as they make sense, and a write keeps what was not understood
// byte for byte.
struct BadCase {
    const char* name;
    std::string before;
    const wchar_t* section;
    const wchar_t* key;
    std::wstring expected;
    std::string after; // after writing [S] New=1
};

TEST(IniBadInput, ReadAsFarAsItMakesSenseAndKeptOnWrite) {
    const std::string l_strLong(1 << 20, 'x');
    const std::string l_strBom("\xFF\xFE", 2);
    auto l_u16 = [](const std::wstring& p_str) { return text::WideToUtf16Le(p_str); };
    // Strings with a NUL inside need an explicit length, since a plain literal would end there:
    // the first case has 22 bytes, and New=1 with its CR LF makes 29. A header without its closing
    // bracket still opens S. A last line without an end gets one before anything is added, and the
    // odd byte of a UTF-16 file stays behind the new line.
    const BadCase l_cases[] = {
        {"NUL ends what is read of its line", std::string("[S]\r\nA=1\0junk=2\r\nB=2\r\n", 22),
         L"S", L"A", L"1", std::string("[S]\r\nA=1\0junk=2\r\nB=2\r\nNew=1\r\n", 29)},
        {"NUL hides no later line", std::string("[S]\r\nA=1\0junk\r\nB=2\r\n", 20), L"S", L"B",
         L"2", std::string("[S]\r\nA=1\0junk\r\nB=2\r\nNew=1\r\n", 27)},
        {"a line of a megabyte", "[S]\r\nLong=" + l_strLong + "\r\n", L"S", L"Long",
         std::wstring(259, L'x'), "[S]\r\nLong=" + l_strLong + "\r\nNew=1\r\n"},
        {"lines without sense", "garbage\r\n[S\r\n=nokey\r\n]]\r\n", L"S", L"", L"nokey",
         "garbage\r\n[S\r\n=nokey\r\n]]\r\nNew=1\r\n"},
        {"lone CR and LF line ends", "[S]\rA=1\nB=2", L"S", L"A", L"1",
         "[S]\rA=1\nB=2\r\nNew=1\r\n"},
        {"odd UTF-16 length", l_strBom + l_u16(L"[S]\nA=1\n") + "A", L"S", L"A", L"1",
         l_strBom + l_u16(L"[S]\nA=1\nNew=1\n") + "A"},
        {"unpaired surrogates", l_strBom + l_u16(L"[S]\nA=\xD800x\n\xDC00\n"), L"S", L"A",
         L"\xD800x", l_strBom + l_u16(L"[S]\nA=\xD800x\n\xDC00\nNew=1\n")},
        {"UTF-16 without a byte-order mark is no UTF-16", l_u16(L"[S]\r\nA=1\r\n"), L"S", L"A",
         L"dflt", l_u16(L"[S]\r\nA=1\r\n") + "\r\n[S]\r\nNew=1\r\n"},
    };
    for (const auto& c : l_cases) {
        qvtest::TestMachine l_machine;
        l_machine.WriteFile(kFile, c.before);
        EXPECT_EQ(Read(c.section, c.key), c.expected) << c.name;
        ASSERT_TRUE(WritePrivateProfileString(L"S", L"New", L"1", kFile)) << c.name;
        // Comparing raw bytes rather than values shows that the damaged parts were not rewritten.
        EXPECT_EQ(l_machine.ReadFile(kFile), c.after) << c.name;
    }
}
