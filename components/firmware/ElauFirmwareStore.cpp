/*
 * Locates the stored firmware folder for a type and a number. FindFirmwareFolder checks the type,
 * lists the "V00_" entries of that type's folder under StoreFolder and narrows them with
 * NamesNumber, before FolderVersionText turns each remaining name into version text. The highest
 * version gives the returned path; an empty string means a refused type, an empty listing or no
 * usable name.
 */
#include "components/firmware/ElauFirmwareStore.h"

#include "foundation/log/Log.h"
#include "foundation/settings/EnvPath.h"
#include "foundation/version/GVersionInfo.h"
#include "win/fs/FileTypes.h"
#include "win/fs/Find.h"
#include "win/text/Encoding.h"

#include <algorithm>

namespace elau {

namespace {

bool IsNameChar(wchar_t p_c) {
    return (p_c >= L'A' && p_c <= L'Z') || (p_c >= L'a' && p_c <= L'z') ||
           (p_c >= L'0' && p_c <= L'9') || p_c == L'_' || p_c == L'-';
}

// "V00_<number>" followed by "_" or the end of the name, without regard to case.
bool NamesNumber(const std::wstring& p_strName, unsigned p_nNumber) {
    const std::wstring l_strPrefix = L"V00_" + std::to_wstring(p_nNumber);
    if (p_strName.size() < l_strPrefix.size() ||
        !win::text::EqualNoCase(p_strName.substr(0, l_strPrefix.size()), l_strPrefix))
        return false;
    // Number 22 accepts "V00_22" and "V00_22_01" but not "V00_220", where another digit follows
    // the prefix.
    return p_strName.size() == l_strPrefix.size() || p_strName[l_strPrefix.size()] == L'_';
}

} // namespace

bool IsTypeName(const std::wstring& p_strType) {
    // The name becomes part of a search path, so backslashes, dots and wildcards are refused. The
    // empty name needs its own test because all_of is true for an empty range.
    return !p_strType.empty() && std::all_of(p_strType.begin(), p_strType.end(), IsNameChar);
}

std::wstring StoreFolder() {
    std::wstring l_strFolder = ExpandEnvPath(L"%LOCALBACKUPDIR%", L"d:\\Backup");
    while (!l_strFolder.empty() && l_strFolder.back() == L'\\') l_strFolder.pop_back();
    // Ends without a backslash, which FindFirmwareFolder supplies: "d:\Backup\" gives "d:\Backup".
    return l_strFolder;
}

std::wstring FolderVersionText(const std::wstring& p_strFolder, const std::wstring& p_strType) {
    const size_t l_nSlash = p_strFolder.rfind(L'\\');
    std::wstring l_strName = win::text::ToUpper(
        l_nSlash == std::wstring::npos ? p_strFolder : p_strFolder.substr(l_nSlash));
    l_strName.erase(std::remove_if(l_strName.begin(), l_strName.end(),
                                   [](wchar_t p_c) { return p_c == L'V' || p_c == L'\\'; }),
                    l_strName.end());
    const std::wstring l_strType = win::text::ToUpper(p_strType);
    // An empty type would be found at every position with nothing to erase, and the loop would
    // never end.
    if (!l_strType.empty())
        for (size_t l_at = l_strName.find(l_strType); l_at != std::wstring::npos;
             l_at = l_strName.find(l_strType, l_at))
            l_strName.erase(l_at, l_strType.size());
    std::replace(l_strName.begin(), l_strName.end(), L'_', L'.');
    return l_strName;
}

std::wstring FindFirmwareFolder(const std::wstring& p_strType, unsigned p_nNumber) {
    if (!IsTypeName(p_strType)) return std::wstring();
    const std::wstring l_strTypeFolder = StoreFolder() + L"\\Elau\\" + p_strType + L"\\";
    win::WIN32_FIND_DATAW l_data;
    win::HANDLE l_hFind = win::FindFirstFile((l_strTypeFolder + L"V00_*").c_str(), &l_data);
    if (l_hFind == win::INVALID_HANDLE_VALUE) return std::wstring();

    std::wstring l_strBest;
    GVersionInfo l_best;
    do {
        const std::wstring l_strName = l_data.cFileName;
        if (!(l_data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
            QV_LOG_MESSAGE(3, L"Not a firmware folder: " + l_strName);
            // In a do-while, continue goes to the condition, so a skipped entry still advances the
            // listing.
            continue;
        }
        if (!NamesNumber(l_strName, p_nNumber)) continue;
        const GVersionInfo l_version(FolderVersionText(l_strName, p_strType));
        // NamesNumber compared only text; here the parsed version must carry the number too before
        // it may compete.
        if (!l_version.IsValid() || l_version.GetPart(1) != p_nNumber) {
            QV_LOG_MESSAGE(3, L"No firmware version in the name: " + l_strName);
            continue;
        }
        // The highest version wins; of equal ones the first name in order, whatever the order
        // of the listing.
        if (l_strBest.empty() || l_best < l_version ||
            (l_best == l_version && win::text::CompareNoCase(l_strName, l_strBest) < 0)) {
            l_strBest = l_strName;
            l_best = l_version;
        }
    } while (win::FindNextFile(l_hFind, &l_data));
    win::FindClose(l_hFind);
    return l_strBest.empty() ? std::wstring() : l_strTypeFolder + l_strBest;
}

} // namespace elau
