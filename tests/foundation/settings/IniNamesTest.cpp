// Texts that an ini file holds and gives back as written.

#include "foundation/settings/IniNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(IniNames, WhatReadsBackAsWritten) {
    using namespace std::string_literals;
    struct Case {
        std::wstring text;
        bool section;
        bool key;
        bool value;
    };
    // A text passes only where ini syntax would leave it intact. A closing bracket would end a
    // section header early, an equals sign would split a key, and a leading semicolon would turn a
    // key line into a comment. The last row needs the s suffix, since a plain literal would stop
    // at its null character.
    const Case l_cases[] = {
        {L"00-01-05-1A-2B-3C", true, true, true},
        {L"00:01:05:1a:2b:3c", true, true, true},
        {L"VPX Camera", true, true, true},
        {L"", false, false, true},
        {L"a]b", false, true, true},
        {L"[ab", false, false, true},
        {L"a=b", true, false, true},
        {L";ab", true, false, true},
        {L" ab", false, false, true},
        {L"ab\t", false, false, true},
        {L"a\r\nb", false, false, false},
        {L"a\nb", false, false, false},
        {L"a\0b"s, false, false, false},
    };
    for (const auto& c : l_cases) {
        EXPECT_EQ(IsIniSectionName(c.text), c.section) << c.text;
        EXPECT_EQ(IsIniKeyName(c.text), c.key) << c.text;
        EXPECT_EQ(IsIniValueText(c.text), c.value) << c.text;
    }
}
