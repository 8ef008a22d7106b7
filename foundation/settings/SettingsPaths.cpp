/*
 * Works out where the settings files are, by separate routes. InitSettingsPaths fills the globals
 * from the program's own path and from values in the program ini, and must run before they are
 * used. The Get functions do not look at those globals: they go by an environment variable or the
 * program's path, with a fallback, and need no set-up. The two that go by the program's path alone
 * keep their first answer; the others ask the environment at each call.
 */
#include "foundation/settings/SettingsPaths.h"

#include "foundation/error/QVErrorInternal.h"
#include "foundation/settings/EnvPath.h"
#include "foundation/settings/IniValues.h"
#include "foundation/util/TextReplace.h"
#include "win/machine/System.h"
#include "win/text/Encoding.h"

std::wstring g_strProgramIniPath;
std::wstring g_strComputerIniPath;
std::wstring g_strComputerXmlPath;
std::wstring g_strDefaultXmlPath;

namespace {

const wchar_t* const kDefaultComputerIni = L"c:\\Computer.ini";
const wchar_t* const kDefaultComputerXml = L"c:\\Computer.xml";

std::wstring ProgramPathUpper() {
    wchar_t l_sz[1024] = {};
    win::DWORD l_n = win::GetModuleFileName(nullptr, l_sz, 1024);
    // A count that reaches the buffer size means the path was cut; it is treated as unknown, since
    // a shortened path would name another file.
    if (l_n == 0 || l_n >= 1024) return std::wstring();
    return win::text::ToUpper(std::wstring(l_sz, l_n));
}

} // namespace

std::wstring MakeProgramIniPath() {
    std::wstring l_str = ProgramPathUpper();
    // The path is in upper case by now, so "c:\app\Tool.exe" gives "C:\APP\TOOL.INI".
    ReplaceAll(l_str, L".EXE", L".INI");
    ReplaceAll(l_str, L"._XE", L".INI");
    return l_str;
}

std::wstring BesideProgramIni(const std::wstring& p_strProgramIniPath,
                              const std::wstring& p_strName) {
    const size_t l_nSlash = p_strProgramIniPath.find_last_of(L'\\');
    if (l_nSlash == std::wstring::npos) return std::wstring();
    std::wstring l_str = p_strProgramIniPath.substr(0, l_nSlash + 1) + p_strName;
    // With the name "English.ini", a program called ENGLISH.EXE would get its own program ini
    // here, so it gets an empty path.
    return win::text::EqualNoCase(l_str, p_strProgramIniPath) ? std::wstring() : l_str;
}

std::wstring MakeDefaultXmlPath(const std::wstring& p_strProgramIniPath) {
    return BesideProgramIni(p_strProgramIniPath, L"Default.xml");
}

std::wstring MakeComputerXmlPath() {
    std::wstring l_str = ReadProgramIniValue(L"COMPUTER_XML", kDefaultComputerXml);
    // Whatever the case: "Computer.ini" written in lower case must not stay an ini path.
    ReplaceAllNoCase(l_str, L".INI", L".XML");
    return l_str;
}

std::wstring MakeComputerIniPath() {
    return ReadProgramIniValue(L"Computerini", kDefaultComputerIni);
}

void InitSettingsPaths() {
    // Must come first: Default.xml is placed beside this path, and the two Make functions below
    // read their values from this file through ReadProgramIniValue.
    g_strProgramIniPath = MakeProgramIniPath();
    g_strDefaultXmlPath = MakeDefaultXmlPath(g_strProgramIniPath);
    if (g_strDefaultXmlPath.empty())
        QVErrorInternal(L"No Default.xml beside the program ini " + g_strProgramIniPath, 0);
    g_strComputerXmlPath = MakeComputerXmlPath();
    g_strComputerIniPath = MakeComputerIniPath();
    // The two can still be equal after ".INI" became ".XML", namely when Computerini itself names
    // that XML file.
    if (win::text::EqualNoCase(g_strComputerXmlPath, g_strComputerIniPath)) {
        QVErrorInternal(L"COMPUTER_XML names the Computer.ini file " + g_strComputerIniPath +
                            L"; the security settings have no file",
                        0);
        g_strComputerXmlPath.clear();
    }
}

std::wstring GetComputerIniPath() {
    return ExpandEnvPath(L"%COMPUTER_INI%", kDefaultComputerIni);
}

std::string GetComputerIniPathA() {
    bool l_bLossy = false;
    std::string l_str = win::text::WideToAnsi(GetComputerIniPath(), &l_bLossy);
    // A path with substituted characters would name a different file, so a lossy result is dropped
    // whole.
    return l_bLossy ? std::string("c:\\Computer.ini") : l_str;
}

std::wstring GetQvnIniPath() {
    return ExpandEnvPath(L"%QVN_INI%", GetModuleDirectory() + L"Quovane.ini");
}

std::wstring GetComputerXmlPath() {
    return ExpandEnvPath(L"%COMPUTER_XML%", kDefaultComputerXml);
}

std::wstring GetModuleIniPath() {
    static const std::wstring s_str = [] {
        std::wstring l_str = ProgramPathUpper();
        if (l_str.empty()) return std::wstring(L"c:\\IniFile.ini");
        ReplaceAll(l_str, L".EXE", L".INI");
        ReplaceAll(l_str, L".DLL", L".INI");
        return l_str;
    }();
    return s_str;
}

std::wstring GetModuleDirectory() {
    static const std::wstring s_str = [] {
        wchar_t l_sz[1024] = {};
        win::DWORD l_n = win::GetModuleFileName(nullptr, l_sz, 1024);
        // A failed or cut path becomes empty here; no backslash is then found and the drive root
        // is returned.
        std::wstring l_strPath(l_sz, l_n < 1024 ? l_n : 0);
        size_t l_nLast = l_strPath.find_last_of(L'\\');
        if (l_nLast == std::wstring::npos) return std::wstring(L"c:\\");
        return l_strPath.substr(0, l_nLast + 1);
    }();
    return s_str;
}
