// A settings file of any bytes, through the profile functions: the section and key lists, every
// listed key's value and integer (also cut to buffers of one and two characters, wide and
// narrow), then writes: a new section keeps every byte before it, a key written into the
// file's first section reads back and leaves its other keys, and a section written whole
// reads back as written.

#include "fuzz/support/FuzzMachine.h"
#include "win/Windows.h"
#include "win/text/Encoding.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace win;

namespace {

const wchar_t* const kFile = L"C:\\Data\\Fuzz.ini";
const char* const kFileA = "C:\\Data\\Fuzz.ini";
// Names queried per list: every path of a list is reached with a few, and every call reads
// the whole file again.
constexpr size_t kMaxNames = 4;

std::string Narrow(const std::wstring& p_str) {
    return win::text::WideToAnsi(p_str);
}

// A list result: NUL-ended names in the first p_n characters.
std::vector<std::wstring> Split(const std::vector<wchar_t>& p_buf, DWORD p_n) {
    std::vector<std::wstring> l_items;
    size_t l_nStart = 0;
    for (size_t l_i = 0; l_i < p_n; ++l_i)
        if (p_buf[l_i] == L'\0') {
            l_items.emplace_back(p_buf.data() + l_nStart, l_i - l_nStart);
            l_nStart = l_i + 1;
        }
    return l_items;
}

// The whole list (sections for a null section, else the section's keys, or its pairs), in a
// buffer no list of the file can fill; each also into buffers too small, of exactly their size.
std::vector<std::wstring> List(const wchar_t* p_pszSection, bool p_bPairs, size_t p_nFileBytes) {
    const DWORD l_nSize = static_cast<DWORD>(p_nFileBytes + 4);
    std::vector<wchar_t> l_buf(l_nSize);
    auto l_get = [&](wchar_t* p_pBuffer, DWORD p_nSize) {
        return p_bPairs
                   ? GetPrivateProfileSection(p_pszSection, p_pBuffer, p_nSize, kFile)
                   : GetPrivateProfileString(p_pszSection, nullptr, L"", p_pBuffer, p_nSize, kFile);
    };
    const DWORD l_n = l_get(l_buf.data(), l_nSize);
    QVFUZZ_CHECK(l_n + 2 < l_nSize, "a list was cut in a buffer larger than the file");
    QVFUZZ_CHECK(l_buf[l_n] == L'\0' && (l_n == 0 || l_buf[l_n - 1] == L'\0'),
                 "a list does not end with two NULs");
    for (DWORD l_nSmall = 1; l_nSmall <= 2; ++l_nSmall) {
        std::vector<wchar_t> l_small(l_nSmall);
        const DWORD l_nCut = l_get(l_small.data(), l_nSmall);
        QVFUZZ_CHECK(l_nCut <= l_nSmall && l_small[l_nSmall - 1] == L'\0',
                     "a cut list is longer than its buffer or not ended");
    }
    return Split(l_buf, l_n);
}

void ReadValue(const std::wstring& p_strSection, const std::wstring& p_strKey,
               size_t p_nFileBytes) {
    const DWORD l_nSize = static_cast<DWORD>(p_nFileBytes + 2);
    std::vector<wchar_t> l_buf(l_nSize);
    const DWORD l_n = GetPrivateProfileString(p_strSection.c_str(), p_strKey.c_str(), L"",
                                              l_buf.data(), l_nSize, kFile);
    QVFUZZ_CHECK(GetLastError() == ERROR_SUCCESS, "a listed key is not found");
    QVFUZZ_CHECK(l_n < l_nSize && l_buf[l_n] == L'\0', "a value is not ended");
    for (DWORD l_nSmall = 1; l_nSmall <= 2; ++l_nSmall) {
        std::vector<wchar_t> l_small(l_nSmall);
        const DWORD l_nCut = GetPrivateProfileString(p_strSection.c_str(), p_strKey.c_str(), L"",
                                                     l_small.data(), l_nSmall, kFile);
        QVFUZZ_CHECK(l_nCut == std::min(l_n, l_nSmall - 1) &&
                         std::equal(l_small.begin(), l_small.begin() + l_nCut, l_buf.begin()),
                     "a cut value is not the value's beginning");
        std::vector<char> l_narrow(l_nSmall);
        GetPrivateProfileStringA(Narrow(p_strSection).c_str(), Narrow(p_strKey).c_str(), "",
                                 l_narrow.data(), l_nSmall, kFileA);
        QVFUZZ_CHECK(l_narrow[l_nSmall - 1] == '\0', "a cut narrow value is not ended");
    }
    GetPrivateProfileInt(p_strSection.c_str(), p_strKey.c_str(), -7, kFile);
    GetPrivateProfileIntA(Narrow(p_strSection).c_str(), Narrow(p_strKey).c_str(), -7, kFileA);
}

bool Contains(const std::vector<std::wstring>& p_names, const std::wstring& p_strName) {
    for (const auto& l_str : p_names)
        if (text::EqualNoCase(l_str, p_strName)) return true;
    return false;
}

std::wstring Value(const wchar_t* p_pszSection, const wchar_t* p_pszKey) {
    wchar_t l_sz[16];
    GetPrivateProfileString(p_pszSection, p_pszKey, L"(none)", l_sz, 16, kFile);
    return l_sz;
}

void Write(const std::string& p_strBytes, const std::vector<std::wstring>& p_sections) {
    qvtest::TestMachine& l_machine = qvfuzz::Machine();

    // A new section at the end keeps every byte before it (a UTF-16 file's odd last byte
    // moves behind it).
    if (!Contains(p_sections, L"QvFuzzNew")) {
        QVFUZZ_CHECK(WritePrivateProfileString(L"QvFuzzNew", L"Key", L"v", kFile),
                     "a new section is not written");
        const std::string l_strAfter = l_machine.ReadFile(kFile);
        const bool l_bUtf16 = p_strBytes.compare(0, 2, "\xFF\xFE") == 0;
        const size_t l_nKept = p_strBytes.size() - (l_bUtf16 && p_strBytes.size() % 2 ? 1 : 0);
        QVFUZZ_CHECK(l_strAfter.compare(0, l_nKept, p_strBytes, 0, l_nKept) == 0,
                     "a new section changed the lines before it");
        QVFUZZ_CHECK(Value(L"qvfuzznew", L"KEY") == L"v", "a new key does not read back");
    }
    if (p_sections.empty()) return;

    // A new key in the first section reads back; the section's other keys stay as they were.
    const std::wstring& l_strSection = p_sections[0];
    const size_t l_nBytes = l_machine.ReadFile(kFile).size();
    const std::vector<std::wstring> l_pairs = List(l_strSection.c_str(), true, l_nBytes);
    if (Contains(List(l_strSection.c_str(), false, l_nBytes), L"QvFuzzKey")) return;
    QVFUZZ_CHECK(WritePrivateProfileString(l_strSection.c_str(), L"QvFuzzKey", L"w", kFile),
                 "a key of an existing section is not written");
    QVFUZZ_CHECK(Value(l_strSection.c_str(), L"QvFuzzKey") == L"w",
                 "a written key does not read back");
    std::vector<std::wstring> l_after = List(l_strSection.c_str(), true, l_nBytes + 64);
    auto l_it = std::find(l_after.begin(), l_after.end(), L"QvFuzzKey=w");
    QVFUZZ_CHECK(l_it != l_after.end(), "a written key is not in its section");
    l_after.erase(l_it);
    QVFUZZ_CHECK(l_after == l_pairs, "writing a key changed the section's other keys");

    // The section written whole reads back as written.
    std::wstring l_strData;
    for (const auto& l_str : l_pairs) l_strData += l_str + L'\0';
    l_strData += L'\0';
    QVFUZZ_CHECK(WritePrivateProfileSection(l_strSection.c_str(), l_strData.c_str(), kFile),
                 "a section is not written");
    QVFUZZ_CHECK(List(l_strSection.c_str(), true, l_nBytes + 64) == l_pairs,
                 "a section written whole does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    qvfuzz::Machine().WriteFile(kFile, l_strBytes);

    const std::vector<std::wstring> l_sections = List(nullptr, false, p_nSize);
    for (size_t l_i = 0; l_i < l_sections.size() && l_i < kMaxNames; ++l_i) {
        const std::wstring& l_strSection = l_sections[l_i];
        List(l_strSection.c_str(), true, p_nSize);
        const std::vector<std::wstring> l_keys = List(l_strSection.c_str(), false, p_nSize);
        for (size_t l_k = 0; l_k < l_keys.size() && l_k < kMaxNames; ++l_k)
            ReadValue(l_strSection, l_keys[l_k], p_nSize);
    }
    Write(l_strBytes, l_sections);
    return 0;
}
