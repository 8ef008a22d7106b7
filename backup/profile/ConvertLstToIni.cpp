#include "backup/profile/ConvertLstToIni.h"

#include "backup/profile/SectionKeys.h"
#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/Paths.h"
#include "foundation/util/QVStringlist.h"
#include "win/core/Errors.h"
#include "win/core/LastError.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

#include <vector>

namespace qvn {

namespace {

// A value the reader takes whole: GetPrivateProfileString with its buffer of 260.
constexpr std::size_t kMaxValueChars = 259;
constexpr std::size_t kRefusedKept = 10;

bool IsSeparator(wchar_t p_c) {
    return p_c == L'\\' || p_c == L'/';
}

bool IsFullPath(const std::wstring& p_str) {
    if (p_str.empty()) return false;
    if (IsSeparator(p_str[0])) return true; // a share, or the root of the list's drive
    if (p_str.size() >= 2 && p_str[1] == L':') return true;
    return win::text::EqualNoCase(p_str.substr(0, 6), L"ftp://");
}

std::vector<std::wstring> Elements(const std::wstring& p_str) {
    std::vector<std::wstring> l_elements;
    std::wstring l_strElement;
    for (wchar_t l_c : p_str) {
        if (!IsSeparator(l_c)) {
            l_strElement += l_c;
            continue;
        }
        if (!l_strElement.empty()) l_elements.push_back(l_strElement);
        l_strElement.clear();
    }
    if (!l_strElement.empty()) l_elements.push_back(l_strElement);
    return l_elements;
}

std::wstring Trim(const std::wstring& p_str) {
    size_t l_nFirst = p_str.find_first_not_of(L" \t");
    if (l_nFirst == std::wstring::npos) return std::wstring();
    return p_str.substr(l_nFirst, p_str.find_last_not_of(L" \t") - l_nFirst + 1);
}

// The reader trims a value's blanks and then drops one pair of enclosing quotes, of either
// kind: a value that would lose either is written inside quotes. A path ends in a blank when
// a climb leaves an element that does ("a \b\..").
std::wstring AsWritten(const std::wstring& p_str) {
    if (p_str.empty()) return p_str;
    const bool l_bBlank = p_str.front() == L' ' || p_str.back() == L' ';
    const bool l_bQuoted =
        p_str.size() >= 2 && (p_str[0] == L'"' || p_str[0] == L'\'') && p_str.back() == p_str[0];
    return l_bBlank || l_bQuoted ? L'"' + p_str + L'"' : p_str;
}

bool HasNoAnsiForm(const std::vector<std::wstring>& p_values) {
    for (const std::wstring& l_str : p_values)
        for (wchar_t l_c : l_str)
            if (win::text::AnsiByteOf(l_c) < 0) return true;
    return false;
}

// Windows writes a new ini file in the ANSI code page, where a path of a UTF-16 list would
// turn into "?": the file is made UTF-16 first (its text kept), which the writes then keep.
win::DWORD MakeUnicodeIni(const std::wstring& p_strIni) {
    std::string l_strBytes;
    const win::DWORD l_dwRead = ReadFileBytes(p_strIni, l_strBytes);
    if (l_dwRead != 0 && l_dwRead != win::ERROR_FILE_NOT_FOUND) return l_dwRead;
    if (l_strBytes.compare(0, 2, "\xFF\xFE") == 0) return 0;
    return WriteFileReplacing(p_strIni,
                              std::string("\xFF\xFE", 2) +
                                  win::text::WideToUtf16Le(win::text::AnsiToWide(l_strBytes)));
}

} // namespace

bool IsPlainList(const std::wstring& p_strPath) {
    const size_t l_nLast = p_strPath.find_last_of(L"\\/");
    const std::wstring l_strName =
        l_nLast == std::wstring::npos ? p_strPath : p_strPath.substr(l_nLast + 1);
    return l_strName.size() > 4 &&
           win::text::EqualNoCase(l_strName.substr(l_strName.size() - 4), L".lst");
}

bool ResolveListLine(const std::wstring& p_strListPath, const std::wstring& p_strLine,
                     std::wstring& p_strPath) {
    p_strPath.clear();
    const std::wstring l_strLine = Trim(p_strLine);
    // No file name holds one, and the ini reader would drop it at a value's end.
    for (wchar_t l_c : l_strLine)
        if (l_c < L' ') return false;
    if (IsFullPath(l_strLine)) {
        p_strPath = l_strLine;
        return true;
    }
    const size_t l_nLast = p_strListPath.find_last_of(L"\\/");
    const std::wstring l_strFolder =
        l_nLast == std::wstring::npos ? std::wstring() : p_strListPath.substr(0, l_nLast + 1);
    // A path on an FTP device has no root of its own: the device's base folder is it.
    std::wstring l_strRoot = IsFullPath(l_strFolder) ? GetPathRoot(l_strFolder) : L"";
    if (l_strRoot.empty() && !l_strFolder.empty() && IsSeparator(l_strFolder[0]))
        l_strRoot = l_strFolder.substr(0, 1);
    const bool l_bSlashes = win::text::EqualNoCase(l_strRoot.substr(0, 6), L"ftp://") ||
                            (l_strRoot.empty() && l_strFolder.find(L'\\') == std::wstring::npos);
    std::vector<std::wstring> l_elements = Elements(l_strFolder.substr(l_strRoot.size()));
    for (const std::wstring& l_strElement : Elements(l_strLine)) {
        if (l_strElement == L".") continue;
        if (l_strElement != L"..") {
            l_elements.push_back(l_strElement);
            continue;
        }
        if (l_elements.empty()) return false;
        l_elements.pop_back();
    }
    const wchar_t l_cSeparator = l_bSlashes ? L'/' : L'\\';
    std::wstring l_strPath = l_strRoot;
    for (size_t l_i = 0; l_i < l_elements.size(); ++l_i) {
        if (l_i) l_strPath += l_cSeparator;
        l_strPath += l_elements[l_i];
    }
    // "Data\" names the folder as the line does.
    if (!l_strLine.empty() && IsSeparator(l_strLine.back()) && !l_elements.empty())
        l_strPath += l_cSeparator;
    // The base folder of an FTP device has no name an entry could give, and a section drops
    // the blanks before an item ("Param/lists/x.lst" with "..\..\ x" gives " x").
    if (l_strPath.empty() || l_strPath[0] == L' ') return false;
    p_strPath = l_strPath;
    return true;
}

ListConversion ConvertLstToIni(const std::wstring& p_strListPath, const std::wstring& p_strFile,
                               const std::wstring& p_strIni) {
    QV_LOG_NAMED_VALUE(5, L"p_strListPath", dbg::MaskCredentials(p_strListPath));
    QV_LOG_VALUE(5, p_strFile);
    QV_LOG_VALUE(5, p_strIni);
    ListConversion l_result;
    std::string l_strBytes;
    l_result.dwError = ReadFileBytes(p_strFile, l_strBytes);
    if (l_result.dwError != 0) {
        QV_LOG_ERROR(L"List " + p_strFile + L" not read: error " +
                     std::to_wstring(l_result.dwError));
        return l_result;
    }
    QVStringlist l_lines; // lines and ';' or ',' within them
    l_lines.Split(DecodeTextBytes(l_strBytes));
    l_strBytes.clear();

    auto l_refuse = [&](const std::wstring& p_strLine) {
        if (l_result.refused.size() < kRefusedKept) l_result.refused.push_back(p_strLine);
        ++l_result.nRefused;
    };
    std::vector<std::wstring> l_values(1);
    for (const std::wstring& l_strLine : l_lines) {
        if (Trim(l_strLine).empty()) continue;
        if (l_result.nPaths >= kMaxListPaths) {
            l_refuse(Trim(l_strLine));
            continue;
        }
        std::wstring l_strPath;
        if (!ResolveListLine(p_strListPath, l_strLine, l_strPath) ||
            AsWritten(l_strPath).size() > kMaxValueChars) {
            l_refuse(l_strPath.empty() ? Trim(l_strLine) : l_strPath);
            continue;
        }
        std::wstring l_strValue =
            l_values.back().empty() ? l_strPath : l_values.back() + L';' + l_strPath;
        if (AsWritten(l_strValue).size() > kMaxValueChars) {
            l_values.emplace_back();
            l_strValue = l_strPath;
        }
        l_values.back() = std::move(l_strValue);
        ++l_result.nPaths;
    }
    if (l_result.nRefused)
        QV_LOG_ERROR(std::to_wstring(l_result.nRefused) + L" lines of " + p_strFile +
                     L" refused, the first: " + dbg::MaskCredentials(l_result.refused.front()));

    if (HasNoAnsiForm(l_values)) {
        l_result.dwError = MakeUnicodeIni(p_strIni);
        if (l_result.dwError != 0) {
            QV_LOG_ERROR(L"List " + p_strFile + L" not converted into " + p_strIni + L": error " +
                         std::to_wstring(l_result.dwError));
            return l_result;
        }
    }
    // One write for the whole section: key by key, each write rewrites the file.
    std::wstring l_strData;
    for (size_t l_i = 0; l_i < l_values.size(); ++l_i) {
        l_strData +=
            AppendIndex(kIndirectKey, static_cast<int>(l_i)) + L"=" + AsWritten(l_values[l_i]);
        l_strData += L'\0';
    }
    l_strData += L'\0';
    if (!win::WritePrivateProfileSection(kIndirectSection, l_strData.c_str(), p_strIni.c_str())) {
        l_result.dwError = win::GetLastError();
        QV_LOG_ERROR(L"List " + p_strFile + L" not converted into " + p_strIni + L": error " +
                     std::to_wstring(l_result.dwError));
    }
    return l_result;
}

} // namespace qvn
