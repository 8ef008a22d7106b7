/*
 * Checks the conversions between wide strings and Windows-1252, UTF-16LE and UTF-8, and the
 * comparison of names without case. Text is converted and converted back, and the bytes in between
 * are compared too, so that two errors can't cancel out.
 */
#include "win/text/Encoding.h"

#include <gtest/gtest.h>

using namespace win::text;

TEST(Encoding, Windows1252RoundTripsAndMarksWhatItCannotHold) {
    std::wstring l_str = L"Gr\u00FC\u00DFe \u20AC5 \u2013 ok";
    std::string l_ansi = WideToAnsi(l_str);
    // The literal is split because a hex escape takes in every hex digit that follows: \\xDF
    // before an e would read as one longer number.
    EXPECT_EQ(l_ansi, "Gr\xFC\xDF"
                      "e \x80"
                      "5 \x96 ok");
    EXPECT_EQ(AnsiToWide(l_ansi), l_str);
    bool l_bLossy = false;
    EXPECT_EQ(WideToAnsi(L"\u4E2D\u6587x", &l_bLossy), "??x");
    EXPECT_TRUE(l_bLossy);
}

TEST(Encoding, Utf16AndUtf8HandleCharactersBeyondTheBasicPlane) {
    std::wstring l_str = L"a\u00E9\U0001F600";
    std::string l_utf16 = WideToUtf16Le(l_str);
    // The length 8 is given because the bytes contain nulls. U+1F600 becomes the surrogates D83D
    // and DE00, stored low byte first as 3D D8 00 DE.
    EXPECT_EQ(l_utf16, std::string("a\0\xE9\0\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(Utf16LeToWide(l_utf16), l_str);
    EXPECT_EQ(Utf8ToWide(WideToUtf8(l_str)), l_str);
    EXPECT_EQ(Utf8ToWide("ok\xC3"), L"ok\uFFFD"); // a cut sequence
    EXPECT_EQ(Utf8ToWide("\xFF"
                         "a"),
              L"\uFFFD"
              L"a");
}

TEST(Encoding, NamesCompareWithoutCaseBeyondAscii) {
    EXPECT_TRUE(EqualNoCase(L"C:\\QUOVANE\\quovane.INI", L"c:\\Quovane\\Quovane.ini"));
    EXPECT_TRUE(EqualNoCase(L"\u00DCBERSICHT", L"\u00FCbersicht"));
    EXPECT_TRUE(EqualNoCase(L"\u0416\u0443\u0440\u043D\u0430\u043B",
                            L"\u0436\u0443\u0420\u041D\u0410\u041B"));
    EXPECT_FALSE(EqualNoCase(L"abc", L"abd"));
    EXPECT_LT(CompareNoCase(L"apple", L"Banana"), 0);
    EXPECT_EQ(ToUpper(L"abc\u00E9"), L"ABC\u00C9");
    EXPECT_EQ(ToLower(L"ABC\u00C9"), L"abc\u00E9");
}
