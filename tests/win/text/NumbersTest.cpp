/*
 * Checks the reading of numbers from wide text in two manners. The runtime's functions skip
 * leading white space, stop at the first character that doesn't fit and hold integers at their
 * limits; ReadPositiveNumber takes the whole text or refuses it. Each test walks a table of texts
 * and expected values.
 */
#include "win/text/Numbers.h"

#include "win/text/Encoding.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

struct Case {
    const wchar_t* text;
    int nInt;
    win::LONG nLong;
};

// The lowest value is written as -2147483647 - 1 because 2147483648 doesn't fit an int before the
// minus is applied.
const Case kCases[] = {
    {L"4567", 4567, 4567},
    {L"  \t\r\n-12ab", -12, -12},
    {L"+7", 7, 7},
    {L"0", 0, 0},
    // no digits at all
    {L"", 0, 0},
    {L"abc", 0, 0},
    {L"_12", 0, 0},
    {L"- 5", 0, 0},
    {L"12_34", 12, 12},
    // held at the limits of 32 bits, also for very long runs of digits
    {L"2147483647", 2147483647, 2147483647},
    {L"2147483648", 2147483647, 2147483647},
    {L"-2147483648", -2147483647 - 1, -2147483647 - 1},
    {L"-99999999999999999999999999", -2147483647 - 1, -2147483647 - 1},
    {L"99999999999999999999999999", 2147483647, 2147483647},
};

TEST(Numbers, ReadLikeTheRuntime) {
    for (const auto& c : kCases) {
        EXPECT_EQ(win::_wtoi(c.text), c.nInt) << win::text::WideToUtf8(c.text);
        EXPECT_EQ(win::_wtol(c.text), c.nLong) << win::text::WideToUtf8(c.text);
    }
    EXPECT_EQ(win::_wtoi(nullptr), 0);
}

TEST(Numbers, FractionsReadWithAPointWhateverTheHostsLocale) {
    struct FloatCase {
        const wchar_t* text;
        double d;
    };
    // With a point as the separator "3,5" stops at the comma and gives 3; under a decimal comma it
    // would give 3.5. Values too large for a double become infinite with their sign.
    const FloatCase kFloats[] = {
        {L"2.9", 2.9},        {L" \t-1.5e3x", -1500.0},
        {L"+7", 7.0},         {L"3,5", 3.0},
        {L".5", 0.5},         {L"", 0.0},
        {L"abc", 0.0},        {L"- 5", 0.0},
        {L"1e999", HUGE_VAL}, {L"-1e999", -HUGE_VAL},
    };
    // A locale with a decimal comma, where the host has one, must change nothing.
    const char* l_pszOld = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string l_strOld = l_pszOld ? l_pszOld : "C";
    // Where the host lacks this locale the call changes nothing, and the rows still have to pass.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : kFloats)
        EXPECT_EQ(win::_wtof(c.text), c.d) << win::text::WideToUtf8(c.text);
    EXPECT_EQ(win::_wtof(nullptr), 0.0);
    std::setlocale(LC_NUMERIC, l_strOld.c_str());
}

// The emulation's own descriptions read digits only: what the runtime would take in part is
// refused whole.
TEST(Numbers, APositiveNumberIsDigitsOnly) {
    struct Row {
        const wchar_t* text;
        size_t nMaxDigits;
        bool bRead;
        win::DWORD n;
    };
    // 100000 has six digits where five are allowed. 4294967296 keeps within its twelve digits but
    // is one more than a DWORD holds. "6O" ends in a letter.
    const Row kRows[] = {
        {L"75", 5, true, 75},
        {L"99999", 5, true, 99999},
        {L"100000", 5, false, 7},
        {L"0", 5, false, 7},
        {L"", 5, false, 7},
        {L"+5", 5, false, 7},
        {L" 5", 5, false, 7},
        {L"6O", 5, false, 7},
        {L"999999999", 9, true, 999999999},
        {L"4294967296", 12, false, 7},
    };
    for (const Row& l_row : kRows) {
        // The 7 is a marker: a refused text must leave the output as it was.
        win::DWORD l_n = 7;
        EXPECT_EQ(win::text::ReadPositiveNumber(l_row.text, l_row.nMaxDigits, l_n), l_row.bRead)
            << win::text::WideToUtf8(l_row.text);
        EXPECT_EQ(l_n, l_row.n) << win::text::WideToUtf8(l_row.text);
    }
}

} // namespace
