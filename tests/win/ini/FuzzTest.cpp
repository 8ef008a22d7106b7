// Malformed files built at random from the pieces that trip parsers: every one is read and
// written without a crash, and a write loses none of the lines it did not touch.

#include "tests/support/TestMachine.h"
#include "win/Windows.h"
#include "win/ini/IniDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace win;

namespace {

const wchar_t* const kFile = L"C:\\Quovane\\Fuzz.ini";

const std::vector<std::string> kPieces = {
    "[",
    "]",
    "[S]",
    "[s]",
    "[ T ]",
    "=",
    "==",
    "A",
    "a",
    "B=1",
    ";",
    "; c=1",
    "\r\n",
    "\n",
    "\r",
    std::string(1, '\0'),
    " ",
    "\t",
    "\"",
    "'",
    "\xFF",
    "\xFE",
    "\x81",
    std::string("\x00\xD8", 2),
    std::string("\x00\xDC", 2),
    "-1",
    "12ab",
    "K",
    "=v",
    "[S",
};

std::string RandomFile(std::mt19937& p_rng) {
    std::string l_str;
    if (p_rng() % 4 == 0) l_str = "\xFF\xFE";
    const size_t l_nPieces = p_rng() % 60;
    for (size_t l_n = 0; l_n < l_nPieces; ++l_n) {
        if (p_rng() % 50 == 0) {
            l_str += std::string(1000 + p_rng() % 5000, 'x'); // a long line
            continue;
        }
        if (p_rng() % 10 == 0) {
            l_str += static_cast<char>(p_rng() % 256); // any byte at all
            continue;
        }
        l_str += kPieces[p_rng() % kPieces.size()];
    }
    return l_str;
}

std::vector<std::wstring> List(const wchar_t* p_pszSection) {
    std::wstring l_buf(1 << 16, L'\0');
    DWORD l_n = GetPrivateProfileString(p_pszSection, nullptr, L"", &l_buf[0], 1 << 16, kFile);
    std::vector<std::wstring> l_items;
    for (size_t l_nStart = 0, l_i = 0; l_i < l_n; ++l_i)
        if (l_buf[l_i] == L'\0') {
            l_items.push_back(l_buf.substr(l_nStart, l_i - l_nStart));
            l_nStart = l_i + 1;
        }
    return l_items;
}

// The file's lines split at LF; a changed line shows as one line that differs.
std::vector<std::string> Lines(const std::string& p_str) {
    std::vector<std::string> l_lines;
    size_t l_nStart = 0;
    for (size_t l_n; (l_n = p_str.find('\n', l_nStart)) != std::string::npos; l_nStart = l_n + 1)
        l_lines.push_back(p_str.substr(l_nStart, l_n - l_nStart));
    l_lines.push_back(p_str.substr(l_nStart));
    return l_lines;
}

} // namespace

TEST(IniFuzz, MalformedFilesAreReadAndWrittenWithoutLoss) {
    qvtest::TestMachine l_machine;
    std::mt19937 l_rng(20261218);
    for (int l_nRound = 0; l_nRound < 400; ++l_nRound) {
        const std::string l_strBefore = RandomFile(l_rng);
        SCOPED_TRACE("round " + std::to_string(l_nRound));

        // Parsing keeps every byte.
        ASSERT_EQ(ini::IniDocument::Parse(l_strBefore).Serialize(), l_strBefore);

        l_machine.WriteFile(kFile, l_strBefore);
        wchar_t l_sz[8];
        for (const auto& l_strSection : List(nullptr)) {
            for (const auto& l_strKey : List(l_strSection.c_str())) {
                GetPrivateProfileString(l_strSection.c_str(), l_strKey.c_str(), L"", l_sz, 8,
                                        kFile);
                GetPrivateProfileInt(l_strSection.c_str(), l_strKey.c_str(), 0, kFile);
            }
        }

        // Deleting what is not there leaves the file as it was.
        ASSERT_TRUE(WritePrivateProfileString(L"QvNoSuchSection", nullptr, nullptr, kFile));
        ASSERT_EQ(l_machine.ReadFile(kFile), l_strBefore);

        // A new section goes at the end and everything before it stays.
        ASSERT_TRUE(WritePrivateProfileString(L"QvFuzz", L"Key", L"v", kFile));
        const std::string l_strAfter = l_machine.ReadFile(kFile);
        const bool l_bUtf16 = l_strBefore.compare(0, 2, "\xFF\xFE") == 0;
        const size_t l_nKept = l_strBefore.size() - (l_bUtf16 && l_strBefore.size() % 2 ? 1 : 0);
        ASSERT_EQ(l_strAfter.compare(0, l_nKept, l_strBefore, 0, l_nKept), 0);
        GetPrivateProfileString(L"qvfuzz", L"KEY", L"", l_sz, 8, kFile);
        ASSERT_STREQ(l_sz, L"v");

        // Changing a key of the file's own changes that one line and no other.
        if (l_bUtf16) continue;
        const auto l_sections = List(nullptr);
        if (l_sections.empty()) continue;
        const auto l_keys = List(l_sections[0].c_str());
        if (l_keys.empty() || l_keys[0].empty()) continue;
        ASSERT_TRUE(
            WritePrivateProfileString(l_sections[0].c_str(), l_keys[0].c_str(), L"new", kFile));
        GetPrivateProfileString(l_sections[0].c_str(), l_keys[0].c_str(), L"", l_sz, 8, kFile);
        ASSERT_STREQ(l_sz, L"new");
        const auto l_linesBefore = Lines(l_strAfter);
        const auto l_linesAfter = Lines(l_machine.ReadFile(kFile));
        ASSERT_EQ(l_linesBefore.size(), l_linesAfter.size());
        int l_nChanged = 0;
        for (size_t l_n = 0; l_n < l_linesBefore.size(); ++l_n)
            l_nChanged += l_linesBefore[l_n] != l_linesAfter[l_n];
        ASSERT_LE(l_nChanged, 1);
    }
}
