/*
 * Looks up user-visible texts in an ini file that grows with use. Translate makes a key from the
 * English text, reads the value stored under it and, finding none, stores the English text itself.
 * Line breaks are kept in the file as "{r}" and "{n}" and turned back before the text is returned.
 * LoadResourceString stands apart and reads the program's string table.
 */
#include "foundation/settings/Translate.h"

#include "foundation/settings/SettingsPaths.h"
#include "foundation/util/TextReplace.h"
#include "win/ini/PrivateProfile.h"
#include "win/res/Resources.h"
#include "win/text/Encoding.h"

namespace {

// Long enough for any message: a stored text must come back whole, not cut at 260.
constexpr win::DWORD kMaxValue = 4095;

} // namespace

std::wstring MakeTranslationKey(const std::wstring& p_strEnglish) {
    std::wstring l_str = win::text::ToUpper(p_strEnglish);
    // The filler words are recognised by the blanks around them, so they must go before the blanks
    // do: "Please close the door." ends as "IDS_CLOSEDOOR".
    ReplaceAll(l_str, L" THE ", L"");
    ReplaceAll(l_str, L" A ", L"");
    ReplaceAll(l_str, L" IS ", L"");
    ReplaceAll(l_str, L"VALUE", L"VAL");
    ReplaceAll(l_str, L"SYSTEM", L"SYS");
    ReplaceAll(l_str, L"PLEASE", L"");
    ReplaceAll(l_str, L"\\", L"_");
    for (wchar_t l_c : {L'.', L',', L';', L':', L'!', L'?', L'\r', L'\n', L'\t', L' '})
        RemoveAll(l_str, l_c);
    // An ini key cannot hold "=": such an entry would never be found again and would be added
    // anew at every call.
    RemoveAll(l_str, L'=');
    // The prefix counts towards the 32, which leaves 28 characters of the text.
    return (L"IDS_" + l_str).substr(0, 32);
}

std::wstring GetTranslationFilePath() {
    // Also works before InitSettingsPaths has run, by making the program ini path itself.
    return BesideProgramIni(win::text::ToLower(g_strProgramIniPath.empty() ? MakeProgramIniPath()
                                                                           : g_strProgramIniPath),
                            L"English.ini");
}

std::wstring Translate(const std::wstring& p_strEnglish) {
    const std::wstring l_strKey = MakeTranslationKey(p_strEnglish);
    const std::wstring l_strFile = GetTranslationFilePath();
    if (l_strFile.empty()) return p_strEnglish;
    std::wstring l_strValue(kMaxValue + 1, L'\0');
    l_strValue.resize(win::GetPrivateProfileString(L"Values", l_strKey.c_str(), L"", &l_strValue[0],
                                                   kMaxValue + 1, l_strFile.c_str()));
    // A missing entry and one with an empty value look the same here, and both are filled.
    if (l_strValue.empty()) {
        l_strValue = p_strEnglish;
        ReplaceAll(l_strValue, L"\r", L"{r}");
        ReplaceAll(l_strValue, L"\n", L"{n}");
        win::WritePrivateProfileString(L"Values", l_strKey.c_str(), l_strValue.c_str(),
                                       l_strFile.c_str());
    }
    ReplaceAll(l_strValue, L"{r}", L"\r");
    ReplaceAll(l_strValue, L"{n}", L"\n");
    return l_strValue;
}

std::wstring LoadResourceString(win::UINT p_uId) {
    wchar_t l_sz[kMaxValue + 1] = {};
    int l_n = win::LoadString(nullptr, p_uId, l_sz, kMaxValue + 1);
    return l_n > 0 ? std::wstring(l_sz, l_n) : std::wstring();
}
