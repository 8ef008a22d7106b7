// A plain list (".lst") of any bytes, converted into its [Indirect] section as a save or a
// restore converts it (`qvn::ConvertLstToIni`), then that section read back as the job reads
// it (`QVMachineDataSection::Read`). The one file is converted as a list on the machine's
// drive, on a share and on an FTP device, the three places a list's relative lines are taken
// from. What must hold: every item of the list is written or refused, at most
// kMaxListPaths written, the first ten refused kept; a full line is written as it stands, a
// relative one below the list's root with no "." or ".." left and the place's separators;
// the section holds only Path, Path1 ... each under 260 characters; and it reads back
// exactly the paths written, in order, as plain entries. The test machine has no
// Computer.ini, so an item with a placeholder queues nothing.

#include "backup/profile/ConvertLstToIni.h"
#include "backup/profile/QVMachineDataSection.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/QVStringlist.h"
#include "fuzz/support/FuzzMachine.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

const wchar_t* const kFile = L"D:\\Cfg\\Lists\\x.lst";
const wchar_t* const kIni = L"C:\\Temp\\indirect.ini";

struct Place {
    const wchar_t* pszList; // the list's path as the job hands it to the conversion
    const wchar_t* pszRoot; // what a relative line's path begins with
    wchar_t cSeparator;
};
const Place kPlaces[] = {
    {L"D:\\Cfg\\Lists\\x.lst", L"D:\\", L'\\'},
    {L"\\\\srv\\share\\lists\\x.lst", L"\\\\srv\\share\\", L'\\'},
    {L"Param/lists/x.lst", L"", L'/'},
};

std::string Text(const std::wstring& p_str) {
    return win::text::WideToUtf8(p_str);
}

std::wstring Trim(const std::wstring& p_str) {
    const size_t l_nFirst = p_str.find_first_not_of(L" \t");
    if (l_nFirst == std::wstring::npos) return std::wstring();
    return p_str.substr(l_nFirst, p_str.find_last_not_of(L" \t") - l_nFirst + 1);
}

// A drive, a share, the drive's root or an FTP address: taken as it stands.
bool IsFullLine(const std::wstring& p_str) {
    return (!p_str.empty() && (p_str[0] == L'\\' || p_str[0] == L'/')) ||
           (p_str.size() >= 2 && p_str[1] == L':') ||
           win::text::EqualNoCase(p_str.substr(0, 6), L"ftp://");
}

void CheckRelativePath(const Place& p_place, const std::wstring& p_strPath,
                       const std::wstring& p_strLine) {
    const std::wstring l_strRoot = p_place.pszRoot;
    const std::string l_strWhat = "\"" + Text(p_strLine) + "\" as " + Text(p_strPath);
    QVFUZZ_CHECK(p_strPath.compare(0, l_strRoot.size(), l_strRoot) == 0,
                 "a relative line left its root: " + l_strWhat);
    const wchar_t l_cOther = p_place.cSeparator == L'\\' ? L'/' : L'\\';
    QVFUZZ_CHECK(p_strPath.find(l_cOther, l_strRoot.size()) == std::wstring::npos,
                 "a relative line kept the other separator: " + l_strWhat);
    QVStringlist l_elements;
    l_elements.SetSeparators(std::wstring(1, p_place.cSeparator));
    l_elements.Split(p_strPath.substr(l_strRoot.size()));
    for (const std::wstring& l_str : l_elements)
        QVFUZZ_CHECK(l_str != L"." && l_str != L"..", "a relative line kept a climb: " + l_strWhat);
}

// The section's keys in their order, each value as it stands in the file.
std::vector<std::pair<std::wstring, std::wstring>> Keys() {
    std::vector<wchar_t> l_buffer(qvfuzz::Machine().ReadFile(kIni).size() + 2);
    const win::DWORD l_dwChars = win::GetPrivateProfileSection(
        L"Indirect", l_buffer.data(), static_cast<win::DWORD>(l_buffer.size()), kIni);
    std::vector<std::pair<std::wstring, std::wstring>> l_keys;
    for (const wchar_t* l_p = l_buffer.data(); l_p < l_buffer.data() + l_dwChars && *l_p;) {
        const std::wstring l_strPair(l_p);
        l_p += l_strPair.size() + 1;
        const size_t l_nEqual = l_strPair.find(L'=');
        QVFUZZ_CHECK(l_nEqual != std::wstring::npos, "a line without '=': " + Text(l_strPair));
        l_keys.emplace_back(l_strPair.substr(0, l_nEqual), l_strPair.substr(l_nEqual + 1));
    }
    return l_keys;
}

// Characters a path may have: a value takes 259, and a path the reader would trim or unquote
// is written in quotes.
size_t MaxChars(const std::wstring& p_strPath) {
    const bool l_bBlank =
        !p_strPath.empty() && (p_strPath.front() == L' ' || p_strPath.back() == L' ');
    const bool l_bQuoted = p_strPath.size() >= 2 &&
                           (p_strPath[0] == L'"' || p_strPath[0] == L'\'') &&
                           p_strPath.back() == p_strPath[0];
    return l_bBlank || l_bQuoted ? 257 : 259;
}

void Convert(const Place& p_place, const QVStringlist& p_items) {
    std::filesystem::remove(qvfuzz::Machine().HostPath(kIni));
    const qvn::ListConversion l_result = qvn::ConvertLstToIni(p_place.pszList, kFile, kIni);
    QVFUZZ_CHECK(l_result.dwError == 0, "error " + std::to_string(l_result.dwError));

    // What each item must have become.
    std::vector<std::wstring> l_written;
    size_t l_nRefused = 0;
    for (const std::wstring& l_strItem : p_items) {
        const std::wstring l_strLine = Trim(l_strItem);
        if (l_strLine.empty()) continue;
        std::wstring l_strPath;
        if (l_written.size() >= qvn::kMaxListPaths ||
            !qvn::ResolveListLine(p_place.pszList, l_strItem, l_strPath) ||
            l_strPath.size() > MaxChars(l_strPath)) {
            ++l_nRefused;
            continue;
        }
        if (IsFullLine(l_strLine))
            QVFUZZ_CHECK(l_strPath == l_strLine, "a full line changed: " + Text(l_strLine));
        else
            CheckRelativePath(p_place, l_strPath, l_strLine);
        l_written.push_back(l_strPath);
    }
    QVFUZZ_CHECK(l_result.nPaths == l_written.size() && l_result.nRefused == l_nRefused,
                 std::to_string(l_result.nPaths) + " written, " +
                     std::to_string(l_result.nRefused) + " refused of " +
                     std::to_string(p_items.size()) + " items");
    QVFUZZ_CHECK(l_result.refused.size() == std::min<size_t>(l_nRefused, 10),
                 std::to_string(l_result.refused.size()) + " refused lines kept");

    const auto l_keys = Keys();
    QVFUZZ_CHECK(!l_keys.empty() && l_keys.size() <= std::max<size_t>(1, l_written.size()),
                 std::to_string(l_keys.size()) + " keys for " + std::to_string(l_written.size()) +
                     " paths");
    for (size_t l_i = 0; l_i < l_keys.size(); ++l_i) {
        const std::wstring l_strKey = l_i ? L"Path" + std::to_wstring(l_i) : L"Path";
        QVFUZZ_CHECK(l_keys[l_i].first == l_strKey, "key " + Text(l_keys[l_i].first));
        QVFUZZ_CHECK(l_keys[l_i].second.size() <= 259,
                     "a value of " + std::to_string(l_keys[l_i].second.size()));
    }

    QVMachineDataSection l_section;
    l_section.Read(kIni, L"Indirect");
    std::vector<std::wstring> l_read;
    for (const QVFileListEntry& l_entry : l_section.GetFileList()) {
        QVFUZZ_CHECK(l_entry.nFlags == 0x01 && l_entry.strFTP.empty(),
                     "not a plain entry: " + Text(l_entry.strFilename));
        l_read.push_back(l_entry.strFilename);
    }
    std::vector<std::wstring> l_expected;
    for (const std::wstring& l_str : l_written)
        if (l_str.find(L'{') == std::wstring::npos) l_expected.push_back(l_str);
    for (size_t l_i = 0; l_i < l_expected.size() || l_i < l_read.size(); ++l_i)
        QVFUZZ_CHECK(
            l_i < l_expected.size() && l_i < l_read.size() && l_expected[l_i] == l_read[l_i],
            "path " + std::to_string(l_i) + " written as \"" +
                (l_i < l_expected.size() ? Text(l_expected[l_i]) : "") + "\", read back as \"" +
                (l_i < l_read.size() ? Text(l_read[l_i]) : "") + "\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_pData, size_t p_nSize) {
    const std::string l_strBytes = qvfuzz::Bytes(p_pData, p_nSize);
    qvfuzz::Machine().WriteFile(kFile, l_strBytes);
    // The items as the conversion takes them: lines, and ';' or ',' within them.
    QVStringlist l_items;
    l_items.Split(DecodeTextBytes(l_strBytes));
    for (const Place& l_place : kPlaces) Convert(l_place, l_items);
    return 0;
}
