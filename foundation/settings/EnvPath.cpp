/*
 * Puts the value of an environment variable in place of the first token between percent signs; a
 * second, different token in the same pattern is not looked up.
 */
#include "foundation/settings/EnvPath.h"

#include "foundation/util/TextReplace.h"
#include "win/machine/Environment.h"

std::wstring FindEnvToken(const std::wstring& p_strText) {
    size_t l_nFirst = p_strText.find(L'%');
    if (l_nFirst == std::wstring::npos) return std::wstring();
    size_t l_nSecond = p_strText.find(L'%', l_nFirst + 1);
    if (l_nSecond == std::wstring::npos) return std::wstring();
    // The + 1 takes in the closing sign: in "%TEMP%\x" the signs stand at 0 and 5, which gives the
    // 6 characters "%TEMP%".
    return p_strText.substr(l_nFirst, l_nSecond - l_nFirst + 1);
}

std::wstring ExpandEnvPath(const std::wstring& p_strPattern, const std::wstring& p_strDefault) {
    std::wstring l_strToken = FindEnvToken(p_strPattern);
    if (l_strToken.empty()) return p_strPattern;
    auto l_value = win::env::Get(l_strToken.substr(1, l_strToken.size() - 2));
    if (!l_value) return p_strDefault;
    std::wstring l_str = p_strPattern;
    ReplaceAll(l_str, l_strToken, *l_value);
    return l_str;
}

std::wstring ExpandEnvToken(const std::wstring& p_strPattern) {
    std::wstring l_strToken = FindEnvToken(p_strPattern);
    if (l_strToken.empty()) return p_strPattern;
    auto l_value = win::env::Get(l_strToken.substr(1, l_strToken.size() - 2));
    std::wstring l_str = p_strPattern;
    // With TEMP unset, "%TEMP%\x" becomes "\x".
    ReplaceAll(l_str, l_strToken, l_value ? *l_value : std::wstring());
    return l_str;
}
