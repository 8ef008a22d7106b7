/*
 * Checks cmdline::Split against a table of lines, then cmdline::Quote against Split: an argument
 * that is quoted and split again must come back the same.
 */
#include "win/process/CommandLine.h"

#include <gtest/gtest.h>

using namespace win;

struct SplitCase {
    const wchar_t* line;
    std::vector<std::wstring> args;
};
// The first element ends at its closing quote even after a backslash; later ones follow the escape
// rules, where a doubled quote inside quotes gives one.
const SplitCase kSplits[] = {
    {L"", {}},
    {L"setup.exe", {L"setup.exe"}},
    {L"  \"C:\\Program Files\\x.exe\"  /S  /D=1 ", {L"C:\\Program Files\\x.exe", L"/S", L"/D=1"}},
    {L"C:\\Program Files\\x.exe", {L"C:\\Program", L"Files\\x.exe"}},
    {L"p \"a b\" c", {L"p", L"a b", L"c"}},
    {L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},     // 3 backslashes + quote: \ and a literal quote
    {L"p \"a\\\\\" b", {L"p", L"a\\", L"b"}}, // 2 backslashes + quote: \ and the group ends
    {L"p a\\b\\c", {L"p", L"a\\b\\c"}},       // backslashes not before a quote stay
    {L"p \"say \"\"hi\"\"\"", {L"p", L"say \"hi\""}},
    {L"\"C:\\dir\\\" x", {L"C:\\dir\\", L"x"}}, // the program knows no escapes
};

TEST(CommandLine, SplitsAsTheCRuntimeDoes) {
    for (const auto& c : kSplits) EXPECT_EQ(cmdline::Split(c.line), c.args) << c.line;
}

TEST(CommandLine, QuoteGivesEveryArgumentBackUnchanged) {
    for (const std::wstring l_str : {L"plain", L"", L"with blank", L"C:\\Program Files\\", L"a\"b",
                                     L"\\\\server\\share", L"ends\\\\", L"\"quoted\""}) {
        // The "p" takes the program's place, which knows no escapes, so the quoted text is read by
        // the argument rules.
        auto l_args = cmdline::Split(L"p " + cmdline::Quote(l_str));
        ASSERT_EQ(l_args.size(), 2u) << l_str;
        EXPECT_EQ(l_args[1], l_str);
    }
    EXPECT_EQ(cmdline::Quote(L"plain"), L"plain");
}
