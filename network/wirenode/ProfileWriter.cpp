/*
 * Adds one profile to an ini file in two phases. First come the checks of name, keys, count,
 * listed entries and sections, each of which logs its reason and returns before anything is
 * written. Then a single UpdateIni call appends the list entry, raises the count and fills the
 * profile's section. The checks share the opening of their log text, l_strRefused, and so does a
 * failed write.
 */
#include "network/wirenode/ProfileWriter.h"

#include "foundation/settings/IniNames.h"
#include "foundation/settings/IniValues.h"
#include "machineconfig/ErrorText.h"
#include "network/wirenode/Log.h"
#include "win/ini/IniFile.h"
#include "win/ini/IniReader.h"
#include "win/ini/PrivateProfile.h"
#include "win/text/Encoding.h"

namespace Wirenode::detail {

namespace {

constexpr const wchar_t* kListSection = L"Quovane";
constexpr const wchar_t* kCountKey = L"CntEntries";
// The program reads a profile's name with a buffer of 260 characters.
constexpr size_t kMaxName = 259;

bool HasSection(const std::wstring& p_strIniPath, const std::wstring& p_strName) {
    std::wstring l_strText;
    // A nonzero result from the load is answered as "no section", so AddProfile goes on to the
    // write.
    if (win::ini::LoadIniText(win::ini::ResolveIniPath(p_strIniPath.c_str()), l_strText))
        return false;
    for (const std::wstring& l_str : win::ini::IniSectionNames(l_strText))
        if (win::text::EqualNoCase(l_str, p_strName)) return true;
    return false;
}

} // namespace

bool AddProfile(const std::wstring& p_strIniPath, const std::wstring& p_strName,
                const std::vector<std::pair<std::wstring, std::wstring>>& p_keys) {
    const std::wstring l_strRefused =
        L"Profile \"" + p_strName + L"\" not added to " + p_strIniPath + L": ";
    if (!IsIniSectionName(p_strName) || p_strName.size() > kMaxName) {
        WIRENODE_LOG_ERROR(l_strRefused + L"the name cannot be a profile's");
        return false;
    }
    for (const auto& l_kv : p_keys)
        if (!IsIniKeyName(l_kv.first) || !IsIniValueText(l_kv.second)) {
            WIRENODE_LOG_ERROR(l_strRefused + L"its key \"" + l_kv.first +
                               L"\" cannot go into the file");
            return false;
        }
    const int l_nCount = static_cast<int>(
        win::GetPrivateProfileInt(kListSection, kCountKey, 0, p_strIniPath.c_str()));
    // The new entry must still be one the program reads: with 19 listed it becomes Entry20, with
    // 20 it is refused. A negative count is refused too.
    if (l_nCount < 0 || l_nCount >= kMaxProfiles) {
        WIRENODE_LOG_ERROR(l_strRefused + L"the list holds " + std::to_wstring(l_nCount) +
                           L" profiles");
        return false;
    }
    // Entries are numbered from 1. Names are compared without case because ini section names are:
    // "LINE" and "Line" would share one section.
    for (int l_n = 1; l_n <= l_nCount; ++l_n)
        if (win::text::EqualNoCase(
                ReadIniString(kListSection, L"Entry" + std::to_wstring(l_n), p_strIniPath),
                p_strName)) {
            WIRENODE_LOG_ERROR(l_strRefused + L"it is Entry" + std::to_wstring(l_n) + L" already");
            return false;
        }
    // A section of that name, listed or not, is not the device's to change.
    if (HasSection(p_strIniPath, p_strName)) {
        WIRENODE_LOG_ERROR(l_strRefused + L"the file has a section of that name");
        return false;
    }

    const int l_nNew = l_nCount + 1;
    // With a count of 3 this sets Entry4 and CntEntries=4, then the keys in the order of p_keys.
    // Doing it in one callback keeps the list from naming a profile whose section is not there
    // yet.
    const win::DWORD l_dw = win::ini::UpdateIni(
        win::ini::ResolveIniPath(p_strIniPath.c_str()), [&](win::ini::IniDocument& p_doc) {
            p_doc.SetValue(kListSection, L"Entry" + std::to_wstring(l_nNew), p_strName);
            p_doc.SetValue(kListSection, kCountKey, std::to_wstring(l_nNew));
            for (const auto& l_kv : p_keys) p_doc.SetValue(p_strName, l_kv.first, l_kv.second);
            return true;
        });
    if (l_dw) {
        WIRENODE_LOG_ERROR(l_strRefused + cfg::Win32ErrorText(l_dw));
        return false;
    }
    WIRENODE_LOG(3, L"Profile \"" + p_strName + L"\" added as Entry" + std::to_wstring(l_nNew));
    return true;
}

} // namespace Wirenode::detail
