/*
 * Checks how IsTextUnicode tells UTF-16 from ANSI bytes, comparing both its verdict and the flags
 * it reports for marks, statistics and odd length.
 */
#include "win/text/Encoding.h"
#include "win/text/TextTest.h"

#include <gtest/gtest.h>

namespace {

TEST(IsTextUnicode, ByteOrderMarkOrStatistics) {
    struct Case {
        std::string strBytes;
        bool bUnicode;
        win::INT nFound;
    };
    // The reversed mark and the odd length are reported although the verdict is no: "plain ansi
    // text" has 15 bytes, the next row 14 and no flag.
    const Case l_cases[] = {
        {"\xff\xfe" + win::text::WideToUtf16Le(L"\u65e5\u672c"), true,
         win::IS_TEXT_UNICODE_SIGNATURE},
        {win::text::WideToUtf16Le(L"plain text"), true, win::IS_TEXT_UNICODE_STATISTICS},
        {std::string("\xfe\xff\0a", 4), false, win::IS_TEXT_UNICODE_REVERSE_SIGNATURE},
        {"plain ansi text", false, win::IS_TEXT_UNICODE_ODD_LENGTH},
        {"plain ansi tex", false, 0},
        {"x", false, 0},
        {"", false, 0},
    };
    for (const Case& l_c : l_cases) {
        // Starts at -1 so that an expected 0 proves the function wrote it.
        win::INT l_nFound = -1;
        EXPECT_EQ(win::IsTextUnicode(l_c.strBytes.data(), static_cast<int>(l_c.strBytes.size()),
                                     &l_nFound) != 0,
                  l_c.bUnicode)
            << l_c.strBytes;
        EXPECT_EQ(l_nFound, l_c.nFound) << l_c.strBytes;
    }
}

} // namespace
