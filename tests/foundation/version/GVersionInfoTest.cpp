/*
 * Checks a four-part version number: how it is read from a text or a double, printed, assigned and
 * compared. A text that can't be read leaves all parts at zero and the object marked invalid, and
 * the tests look at both the printed parts and that mark.
 */
#include "foundation/version/GVersionInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(GVersionInfo, ParsesTexts) {
    struct Case {
        const wchar_t* pszText;
        const wchar_t* pszVersion;
        bool bValid;
    };
    const Case l_cases[] = {
        {L"1.2.3.4", L"1.2.3.4", true},
        {L"1.2", L"1.2.0.0", true},
        {L"1..2", L"1.2.0.0", true},
        {L".7.", L"7.0.0.0", true},
        {L"", L"0.0.0.0", true},
        {L"1.2.3.4.5", L"0.0.0.0", false},
        {L"1.2a", L"0.0.0.0", false},
        {L"1.-2", L"0.0.0.0", false},
        {L"1. 2", L"0.0.0.0", false},
        {L"4294967295", L"4294967295.0.0.0", true},
        {L"4294967296", L"0.0.0.0", false},
        {L"010.2", L"10.2.0.0", true},
    };
    for (const Case& l_c : l_cases) {
        GVersionInfo l_version(l_c.pszText);
        EXPECT_EQ(l_version.ToString(), l_c.pszVersion) << l_c.pszText;
        EXPECT_EQ(l_version.IsValid(), l_c.bValid) << l_c.pszText;
    }
}

TEST(GVersionInfo, AssigningAnInvalidTextClearsAValidVersion) {
    for (const wchar_t* l_psz : {L"1.2.3.4.5", L"1.2a"}) {
        GVersionInfo l_version(L"3.4.5.6");
        l_version = std::wstring(l_psz);
        EXPECT_FALSE(l_version.IsValid());
        EXPECT_EQ(l_version, GVersionInfo());
    }
    GVersionInfo l_version(L"3.4");
    // Assigning an object to itself must keep its parts and its valid mark.
    l_version = l_version;
    EXPECT_EQ(l_version.ToString(), L"3.4.0.0");
    EXPECT_TRUE(l_version.IsValid());
}

TEST(GVersionInfo, FromADouble) {
    EXPECT_EQ(GVersionInfo(1.5).ToString(), L"1.5.0.0");
    EXPECT_EQ(GVersionInfo(2.0), GVersionInfo(L"2.0.0.0"));
    EXPECT_TRUE(GVersionInfo(2.0).IsValid());
    // The digits after the decimal point become the second part as a whole number: 10.25 gives 10
    // and 25.
    EXPECT_EQ(GVersionInfo(10.25).ToString(), L"10.25.0.0");
}

TEST(GVersionInfo, ComparesPartByPart) {
    struct Case {
        const wchar_t* pszA;
        const wchar_t* pszB;
        int nOrder; // -1 less, 0 equal, 1 greater
    };
    // Parts compare as numbers, so 1.10 is above 1.9. The unreadable `x` equals 0, because
    // validity plays no part in the comparison.
    const Case l_cases[] = {{L"1.10", L"1.9", 1},
                            {L"1.2.3.4", L"1.2.3.5", -1},
                            {L"2", L"2.0.0.0", 0},
                            {L"0.0.0.1", L"0.0.1.0", -1},
                            {L"x", L"0", 0}};
    for (const Case& l_c : l_cases) {
        GVersionInfo l_a(l_c.pszA), l_b(l_c.pszB);
        EXPECT_EQ(l_a < l_b, l_c.nOrder < 0) << l_c.pszA << L" " << l_c.pszB;
        EXPECT_EQ(l_a > l_b, l_c.nOrder > 0) << l_c.pszA << L" " << l_c.pszB;
        EXPECT_EQ(l_a == l_b, l_c.nOrder == 0) << l_c.pszA << L" " << l_c.pszB;
        EXPECT_EQ(l_a != l_b, l_c.nOrder != 0) << l_c.pszA << L" " << l_c.pszB;
    }
    GVersionInfo l_version(L"5.6.7.8");
    EXPECT_EQ(l_version.GetPart(0), 5u);
    EXPECT_EQ(l_version.GetPart(3), 8u);
    // An index past the fourth part gives 0 instead of failing.
    EXPECT_EQ(l_version.GetPart(7), 0u);
}

} // namespace
