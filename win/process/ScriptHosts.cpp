/*
 * Picks the host command that runs a script and recognises the Windows Script Host by name.
 * ExtensionOf cuts the extension with its dot, the form ScriptHostFor expects. The table is looked
 * up at each call, so nothing is kept here between calls.
 */
#include "win/process/ScriptHosts.h"

#include "win/machine/Machine.h"
#include "win/machine/PathMap.h"
#include "win/process/CommandLine.h"
#include "win/text/Encoding.h"

namespace win::proc {

std::wstring ExtensionOf(const std::wstring& p_strPath) {
    auto l_elements = path::SplitElements(p_strPath);
    if (l_elements.empty()) return L"";
    const std::wstring& l_strName = l_elements.back();
    // Only the last element is searched, so "C:\a.b\run" has no extension. "x.tar.gz" gives ".gz";
    // "x." gives ".", which ScriptHostFor turns down as too short.
    size_t l_nDot = l_strName.rfind(L'.');
    if (l_nDot == std::wstring::npos) return L"";
    return l_strName.substr(l_nDot);
}

std::optional<std::vector<std::string>> ScriptHostFor(const std::wstring& p_strExtension) {
    if (p_strExtension.size() < 2 || !machine::IsAttached()) return std::nullopt;
    std::wstring l_strBare = p_strExtension.substr(1);
    for (const auto& l_kv : machine::Ini().Keys(L"ScriptHosts")) {
        std::wstring l_strKey = l_kv.first;
        if (!l_strKey.empty() && l_strKey[0] == L'.') l_strKey.erase(0, 1);
        if (!text::EqualNoCase(l_strKey, l_strBare)) continue;
        std::vector<std::string> l_command;
        for (const auto& l_strPart : cmdline::Split(l_kv.second))
            l_command.push_back(text::WideToUtf8(l_strPart));
        // The first matching key decides: when its command is empty there is no host, and later
        // keys are not tried.
        if (l_command.empty() || l_command[0].empty()) return std::nullopt;
        return l_command;
    }
    return std::nullopt;
}

bool IsWindowsScriptHost(const std::wstring& p_strProgram) {
    auto l_elements = path::SplitElements(p_strProgram);
    if (l_elements.empty()) return false;
    const std::wstring& l_strName = l_elements.back();
    for (const wchar_t* l_psz : {L"wscript.exe", L"cscript.exe", L"wscript", L"cscript"})
        if (text::EqualNoCase(l_strName, l_psz)) return true;
    return false;
}

} // namespace win::proc
