/*
 * Checks how the paths of the settings files are worked out and how single values are read from
 * them. A test first builds a simulated machine with its environment, then writes the ini files it
 * needs. InitSettingsPaths fills the global path strings from the program ini, so the path tests
 * call it after these steps. The Get functions take the environment route instead, and the two are
 * compared side by side.
 */
#include "foundation/settings/SettingsPaths.h"
#include "foundation/settings/DebugLevel.h"
#include "foundation/settings/EnvPath.h"
#include "foundation/settings/IniValues.h"
#include "foundation/settings/Translate.h"
#include "tests/support/TestMachine.h"
#include "win/ini/PrivateProfile.h"
#include "win/machine/Environment.h"

#include <gtest/gtest.h>

namespace {

// The two functions differ only on an unset variable: ExpandEnvPath then gives up the whole
// pattern for the default path, while ExpandEnvToken drops just the token and keeps the text
// around it. A variable set to nothing counts as set, so "%SET_EMPTY%\x" becomes "\x" in both.
TEST(EnvPath, UnsetVariableAgainstAnEmptyOne) {
    qvtest::TestMachine l_machine("[Environment]\nSET_EMPTY=\nDATA=D:\\Data\n");
    struct Case {
        const wchar_t* pszPattern;
        const wchar_t* pszPath;
        const wchar_t* pszToken;
    };
    const Case l_cases[] = {
        {L"%DATA%\\x.ini", L"D:\\Data\\x.ini", L"D:\\Data\\x.ini"},
        {L"%UNSET_VAR%\\x.ini", L"c:\\default.ini", L"\\x.ini"},
        {L"pre %UNSET_VAR% post", L"c:\\default.ini", L"pre  post"},
        {L"%SET_EMPTY%", L"", L""},
        {L"%SET_EMPTY%\\x", L"\\x", L"\\x"},
        {L"%DATA%;%DATA%", L"D:\\Data;D:\\Data", L"D:\\Data;D:\\Data"},
        {L"no token", L"no token", L"no token"},
        {L"one % only", L"one % only", L"one % only"},
    };
    for (const Case& l_c : l_cases) {
        EXPECT_EQ(ExpandEnvPath(l_c.pszPattern, L"c:\\default.ini"), l_c.pszPath) << l_c.pszPattern;
        EXPECT_EQ(ExpandEnvToken(l_c.pszPattern), l_c.pszToken) << l_c.pszPattern;
    }
    // The first complete pair wins and keeps its percent signs; "%c%" and "%D%" come later in the
    // text.
    EXPECT_EQ(FindEnvToken(L"a%B%c%D%"), L"%B%");
    // Passing nullopt removes the variable instead of emptying it, so the next line runs the unset
    // case.
    win::env::Set(L"TEMP", std::nullopt);
    EXPECT_EQ(ExpandEnvToken(L"%TEMP%\\Quovane.log"), L"\\Quovane.log");
}

// Each settings file by both its routes.
TEST(SettingsPaths, DefaultsOfBothRoutes) {
    qvtest::TestMachine l_machine;
    InitSettingsPaths();
    EXPECT_EQ(GetComputerIniPath(), L"c:\\Computer.ini");
    EXPECT_EQ(g_strComputerIniPath, L"c:\\Computer.ini");
    EXPECT_EQ(GetComputerIniPathA(), "c:\\Computer.ini");
    // The comparisons are exact, so letter case is part of the result: the environment route keeps
    // mixed case in its default, while the path of the program ini comes out in upper case.
    EXPECT_EQ(GetQvnIniPath(), L"C:\\Quovane\\Quovane.ini");
    EXPECT_EQ(g_strProgramIniPath, L"C:\\QUOVANE\\QUOVANE.INI");
    EXPECT_EQ(GetModuleIniPath(), L"C:\\QUOVANE\\QUOVANE.INI");
    EXPECT_EQ(GetModuleDirectory(), L"C:\\Quovane\\");
    EXPECT_EQ(GetComputerXmlPath(), L"c:\\Computer.xml");
    EXPECT_EQ(g_strComputerXmlPath, L"c:\\Computer.xml");
    EXPECT_EQ(g_strDefaultXmlPath, L"C:\\QUOVANE\\Default.xml");
}

TEST(SettingsPaths, EnvironmentAndProgramIniRoutes) {
    // Environment and program ini name different drives, so a result on D: or E: shows which route
    // it came by.
    qvtest::TestMachine l_machine(
        "[Environment]\nCOMPUTER_INI=D:\\Env\\Computer.ini\n"
        "QVN_INI=D:\\Env\\Quovane.ini\nCOMPUTER_XML=D:\\Env\\Computer.xml\n");
    l_machine.WriteFile(L"C:\\Quovane\\Quovane.ini",
                        "[Quovane]\r\nComputerini=E:\\Ini\\Computer.ini\r\n"
                        "COMPUTER_XML=E:\\Ini\\Computer.INI\r\n");
    // The globals take their values during this call, so the program ini must already be on disk.
    InitSettingsPaths();
    EXPECT_EQ(GetComputerIniPath(), L"D:\\Env\\Computer.ini");
    EXPECT_EQ(g_strComputerIniPath, L"E:\\Ini\\Computer.ini");
    // QVN_INI moves only this getter. The globals still got their E: values from the ini beside
    // the program on C:.
    EXPECT_EQ(GetQvnIniPath(), L"D:\\Env\\Quovane.ini");
    EXPECT_EQ(GetComputerXmlPath(), L"D:\\Env\\Computer.xml");
    // The entry ends in "Computer.INI", which is Computer.ini in another case, so its extension is
    // changed to XML.
    EXPECT_EQ(g_strComputerXmlPath, L"E:\\Ini\\Computer.XML");
    // The file spells the key "Computerini"; the lookup ignores case.
    EXPECT_EQ(ReadProgramIniValue(L"computerini", L"x"), L"E:\\Ini\\Computer.ini");
    EXPECT_EQ(ReadProgramIniValue(L"Missing", L"dflt"), L"dflt");
    // A default is cut like a stored value: 300 characters go in and 259 come back.
    EXPECT_EQ(ReadProgramIniValue(L"Missing", std::wstring(300, L'd')).size(), 259u);
}

// English.ini and Default.xml are found by their fixed names in the program ini's folder,
// whatever the program is called; never as the program ini itself.
TEST(SettingsPaths, FilesBesideTheProgramIniTakeTheirFixedNames) {
    struct Case {
        const char* pszProgram;
        const wchar_t* pszDefaultXml;
        const wchar_t* pszEnglish;
    };
    // The third folder contains the name of the program ini, so replacing that text at its first
    // match would change the folder and not the file name. In the last row the program ini itself
    // would be English.ini, so the translation path stays empty.
    const Case l_cases[] = {
        {"C:\\Quovane\\Quovane.exe", L"C:\\QUOVANE\\Default.xml", L"c:\\quovane\\English.ini"},
        {"C:\\Tools\\QvSave.exe", L"C:\\TOOLS\\Default.xml", L"c:\\tools\\English.ini"},
        {"C:\\Quovane.ini.d\\Quovane.exe", L"C:\\QUOVANE.INI.D\\Default.xml",
         L"c:\\quovane.ini.d\\English.ini"},
        {"C:\\Quovane\\English.exe", L"C:\\QUOVANE\\Default.xml", L""},
    };
    qvtest::TestMachine l_machine;
    for (const Case& l_c : l_cases) {
        // A new program path has no effect on the globals until they are worked out again, hence
        // the call in each round.
        l_machine.Reconfigure(std::string("[Machine]\nProgramPath=") + l_c.pszProgram + "\n");
        InitSettingsPaths();
        EXPECT_EQ(g_strDefaultXmlPath, l_c.pszDefaultXml) << l_c.pszProgram;
        EXPECT_EQ(GetTranslationFilePath(), l_c.pszEnglish) << l_c.pszProgram;
    }
}

TEST(SettingsPaths, ComputerXmlNeverNamesComputerIni) {
    struct Case {
        const char* pszXml;
        const wchar_t* pszPath;
    };
    const Case l_cases[] = {
        {"D:\\Cfg\\Computer.ini", L"D:\\Cfg\\Computer.XML"}, // lower-case extension
        {"D:\\Cfg\\Computer.Ini", L"D:\\Cfg\\Computer.XML"},
        {"D:\\Cfg\\Settings.dat", L""}, // the very file Computer.ini is: refused
        {"d:\\cfg\\SETTINGS.DAT", L""}, // the same file, in another case
        {"D:\\Cfg\\Security.xml", L"D:\\Cfg\\Security.xml"},
    };
    qvtest::TestMachine l_machine;
    for (const Case& l_c : l_cases) {
        // The row decides what Computerini names. Rows with "Computer" in them get Computer.ini
        // and the others Settings.dat, so the first four rows name the same file twice and only
        // Security.xml names a different one.
        l_machine.WriteFile(L"C:\\Quovane\\Quovane.ini",
                            std::string("[Quovane]\r\nComputerini=D:\\Cfg\\") +
                                (std::string(l_c.pszXml).find("Computer") != std::string::npos
                                     ? "Computer.ini"
                                     : "Settings.dat") +
                                "\r\nCOMPUTER_XML=" + l_c.pszXml + "\r\n");
        InitSettingsPaths();
        EXPECT_EQ(g_strComputerXmlPath, l_c.pszPath) << l_c.pszXml;
    }
}

TEST(IniValues, ReadIniStringAndAppendIndex) {
    qvtest::TestMachine l_machine;
    l_machine.WriteFile(L"D:\\x.ini",
                        "[Sec]\r\nKey=" + std::string(300, 'v') + "\r\nShort=abc\r\n");
    EXPECT_EQ(ReadIniString(L"Sec", L"Short", L"D:\\x.ini"), L"abc");
    EXPECT_EQ(ReadIniString(L"Sec", L"Key", L"D:\\x.ini").size(), 259u); // a buffer of 260
    // A missing key and a missing file both give an empty text, so a caller cannot tell them apart
    // by the result.
    EXPECT_EQ(ReadIniString(L"Sec", L"Missing", L"D:\\x.ini"), L"");
    EXPECT_EQ(ReadIniString(L"Sec", L"Short", L"D:\\missing.ini"), L"");
    // Index 0 leaves the name bare, so the first entry has no number and the next ones do. An
    // empty name stays empty whatever the index.
    EXPECT_EQ(AppendIndex(L"Profile", 0), L"Profile");
    EXPECT_EQ(AppendIndex(L"Profile", 2), L"Profile2");
    EXPECT_EQ(AppendIndex(L"Profile", -1), L"Profile-1");
    EXPECT_EQ(AppendIndex(L"", 2), L"");
}

TEST(IniValues, ReadWholeIniStringTakesValuesOfAnyLength) {
    qvtest::TestMachine l_machine;
    // This is far beyond the 259 characters at which ReadIniString cuts. Edge holds 255
    // characters, which make 256 with an ending null.
    const std::string l_strLong(70000, 'v');
    l_machine.WriteFile(L"D:\\x.ini", "[Sec]\r\nLong=" + l_strLong + "\r\nEdge=" +
                                          std::string(255, 'e') + "\r\nShort=ab\xe9\r\n");
    EXPECT_EQ(ReadWholeIniString(L"Sec", L"Long", L"D:\\x.ini"),
              std::wstring(l_strLong.begin(), l_strLong.end()));
    EXPECT_EQ(ReadWholeIniString(L"Sec", L"Edge", L"D:\\x.ini"), std::wstring(255, L'e'));
    // The single byte E9 comes back as U+00E9, so the file is read by a Windows code page; as
    // UTF-8 that byte alone would be invalid.
    EXPECT_EQ(ReadWholeIniString(L"Sec", L"Short", L"D:\\x.ini"), L"ab\u00e9");
    EXPECT_EQ(ReadWholeIniString(L"Sec", L"Missing", L"D:\\x.ini"), L"");
    EXPECT_EQ(ReadWholeIniString(L"Sec", L"Short", L"D:\\missing.ini"), L"");
    // A default is given whole too, and only for a key that is not there.
    const std::wstring l_strDefault(300, L'd');
    EXPECT_EQ(ReadWholeIniString(L"Sec", L"Missing", L"D:\\x.ini", l_strDefault), l_strDefault);
    EXPECT_EQ(ReadWholeIniString(L"Sec", L"Short", L"D:\\missing.ini", L"dflt"), L"dflt");
    EXPECT_EQ(ReadWholeIniString(L"Sec", L"Short", L"D:\\x.ini", L"dflt"), L"ab\u00e9");
}

TEST(IniValues, CellControllerPlaceholder) {
    qvtest::TestMachine l_machine;
    InitSettingsPaths();
    // Asking has a side effect: the first call finds no address and writes the placeholder into
    // Computer.ini. The second call finds that entry and must still answer no.
    EXPECT_FALSE(IsCellControllerConfigured());
    EXPECT_NE(l_machine.ReadFile(L"C:\\Computer.ini").find("[CellController]\r\nAddress=11.1.1.1"),
              std::string::npos);
    EXPECT_FALSE(IsCellControllerConfigured());
    ASSERT_TRUE(win::WritePrivateProfileString(L"CellController", L"Address", L"10.1.2.3",
                                               L"c:\\Computer.ini"));
    EXPECT_TRUE(IsCellControllerConfigured());
}

} // namespace

namespace {

// The level is read afresh on each call: 0 while the file is missing, then 5 once it has been
// written. InitSettingsPaths is not needed, because the path comes from the environment.
TEST(DebugLevel, ReadFromComputerIniByItsEnvironmentRoute) {
    qvtest::TestMachine l_machine("[Environment]\nCOMPUTER_INI=D:\\Computer.ini\n");
    EXPECT_EQ(ReadDebugLevel(), 0u);
    l_machine.WriteFile(L"D:\\Computer.ini", "[Quovane]\r\nDebugLevel=5\r\n");
    EXPECT_EQ(ReadDebugLevel(), 5u);
}

} // namespace
