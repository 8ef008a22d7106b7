#include "backup/profile/ConvertLstToIni.h"

#include "backup/profile/SectionKeys.h"
#include "foundation/log/Log.h"
#include "foundation/settings/IniValues.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/Paths.h"
#include "foundation/util/QVStringlist.h"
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
            l_strPath.size() > kMaxValueChars) {
            l_refuse(l_strPath.empty() ? Trim(l_strLine) : l_strPath);
            continue;
        }
        std::wstring& l_strValue = l_values.back();
        if (!l_strValue.empty() && l_strValue.size() + 1 + l_strPath.size() > kMaxValueChars)
            l_values.emplace_back();
        if (!l_values.back().empty()) l_values.back() += L';';
        l_values.back() += l_strPath;
        ++l_result.nPaths;
    }
    if (l_result.nRefused)
        QV_LOG_ERROR(std::to_wstring(l_result.nRefused) + L" lines of " + p_strFile +
                     L" refused, the first: " + dbg::MaskCredentials(l_result.refused.front()));

    // One write for the whole section: key by key, each write rewrites the file.
    std::wstring l_strData;
    for (size_t l_i = 0; l_i < l_values.size(); ++l_i) {
        l_strData += AppendIndex(kIndirectKey, static_cast<int>(l_i)) + L"=" + l_values[l_i];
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
