/*
 * Checks that splitting a text fills the list with its non-empty pieces, using either the default
 * separators or those set by the caller.
 */
#include "foundation/util/QVStringlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::wstring> Items(const QVStringlist& p_list) {
    return std::vector<std::wstring>(p_list.begin(), p_list.end());
}

TEST(QVStringlist, SplitsAtSeparatorsAndSkipsEmptyPieces) {
    struct Case {
        const wchar_t* pszText;
        std::vector<std::wstring> items;
    };
    const Case l_cases[] = {
        {L";,first;;second,", {L"first", L"second"}},
        {L"", {}},
        {L";,\r\n", {}},
        {L"one\r\ntwo\nthree", {L"one", L"two", L"three"}},
        {L"a b;c", {L"a b", L"c"}},
    };
    // One list serves all cases, so items left over from an earlier split would show up in the
    // next comparison.
    QVStringlist l_list;
    for (const Case& l_c : l_cases) {
        l_list.Split(l_c.pszText);
        EXPECT_EQ(Items(l_list), l_c.items) << l_c.pszText;
    }
}

TEST(QVStringlist, UsesTheSeparatorsSetLast) {
    QVStringlist l_list;
    l_list.SetSeparators(L".");
    l_list.Split(L"1..2.3;4");
    // Setting separators replaces the default ones, which is why `3;4` stays whole.
    EXPECT_EQ(Items(l_list), (std::vector<std::wstring>{L"1", L"2", L"3;4"}));
    l_list.Split(L"");
    EXPECT_TRUE(l_list.empty()) << "a split empties the list first";
}

} // namespace
