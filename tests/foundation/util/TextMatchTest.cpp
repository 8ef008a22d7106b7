/*
 * Checks three independent text helpers: a wildcard match, the cutting out of a delimited piece
 * and the last part of an IP address.
 */
#include "foundation/util/TextMatch.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardMatch, StarsQuestionMarksAndCase) {
    struct Case {
        const wchar_t* pszPattern;
        const wchar_t* pszText;
        bool bMatch;
    };
    // The whole text must fit, and letter case counts. In `*ab` against aab the star has to take
    // the first a, so a matcher must go back after its first try fails.
    const Case l_cases[] = {
        {L"*.bin", L"firmware.bin", true},
        {L"*.bin", L"FIRMWARE.BIN", false},
        {L"*.bin", L"a.bin.old", false},
        {L"fw_??.bin", L"fw_12.bin", true},
        {L"fw_?", L"fw_", false},
        {L"*", L"", true},
        {L"", L"", true},
        {L"", L"x", false},
        {L"a*b*c", L"axxbyyc", true},
        {L"a*b*c", L"axxbyy", false},
        {L"**x", L"abx", true},
        {L"?*", L"", false},
        {L"*ab", L"aab", true},
        {L"M*ller", L"M\u00fcller", true},
    };
    for (const Case& l_c : l_cases)
        EXPECT_EQ(WildcardMatch(l_c.pszPattern, l_c.pszText), l_c.bMatch)
            << l_c.pszPattern << L" / " << l_c.pszText;
    // With seven stars over 5000 equal letters, trying every split between the stars would
    // practically never end.
    EXPECT_FALSE(WildcardMatch(L"*a*a*a*a*a*a*a*b", std::wstring(5000, L'a')));
}

TEST(ExtractDelimited, FromFirstToNextBothIncluded) {
    EXPECT_EQ(ExtractDelimited(L"O:BAG:BAD:(A;;FA;;;$Operators$)(A;;;;;$x$)", L'$'),
              L"$Operators$");
    EXPECT_EQ(ExtractDelimited(L"only $ one", L'$'), L"");
    EXPECT_EQ(ExtractDelimited(L"$$", L'$'), L"$$");
    EXPECT_EQ(ExtractDelimited(L"", L'$'), L"");
}

TEST(GetLastIpOctet, DigitsAfterTheLastDotAsWritten) {
    struct Case {
        const wchar_t* pszAddress;
        const wchar_t* pszOctet;
    };
    // Leading zeros stay, as in 007, but 00 shrinks to 0. Anything other than digits after the
    // last dot gives 0, and a text without a dot gives empty text.
    const Case l_cases[] = {{L"192.168.1.17", L"17"}, {L"10.0.0.007", L"007"}, {L"10.0.0.0", L"0"},
                            {L"10.0.0.00", L"0"},     {L"10.0.0.x", L"0"},     {L"10.0.0.", L"0"},
                            {L"10.0.0.1a", L"0"},     {L"localhost", L""},     {L"", L""}};
    for (const Case& l_c : l_cases)
        EXPECT_EQ(GetLastIpOctet(l_c.pszAddress), l_c.pszOctet) << l_c.pszAddress;
}

} // namespace
