#pragma once
// Where the settings files are. Several have two routes, one through an environment variable
// and one through the program ini or the program's own path; the two may name different
// files, and each caller uses the route its job names.

#include <string>

// Filled once at start-up by InitSettingsPaths, read-only afterwards.
extern std::wstring g_strProgramIniPath;  // the program's path, upper case, ".EXE" -> ".INI"
extern std::wstring g_strComputerIniPath; // program ini [Quovane] Computerini
extern std::wstring g_strComputerXmlPath; // program ini [Quovane] COMPUTER_XML, ".INI" -> ".XML"
extern std::wstring g_strDefaultXmlPath;  // Default.xml beside the program ini (BesideProgramIni)

// Fills the four paths in the order program ini, Default.xml, Computer.xml, Computer.ini.
// A Computer.xml path that names the Computer.ini file is refused (left empty, and logged):
// writing the security settings there would overwrite Computer.ini with XML.
void InitSettingsPaths();

std::wstring MakeProgramIniPath();
// A file of fixed name in the program ini's folder, whatever the program is called; empty when
// the program ini has no folder or is that very file (a program named after it), so that no
// other file is ever written into the program's settings.
std::wstring BesideProgramIni(const std::wstring& p_strProgramIniPath,
                              const std::wstring& p_strName);
std::wstring MakeDefaultXmlPath(const std::wstring& p_strProgramIniPath);
std::wstring MakeComputerXmlPath(); // from the program ini, before the check against Computer.ini
std::wstring MakeComputerIniPath();

// %COMPUTER_INI%, else "c:\Computer.ini".
std::wstring GetComputerIniPath();
// The same in the ANSI code page; "c:\Computer.ini" when it has no ANSI form.
std::string GetComputerIniPathA();
// %QVN_INI%, else the program's folder + "Quovane.ini".
std::wstring GetQvnIniPath();
// %COMPUTER_XML%, else "c:\Computer.xml".
std::wstring GetComputerXmlPath();
// The program's path, upper case, ".EXE" and ".DLL" -> ".INI"; kept once worked out;
// "c:\IniFile.ini" when the program's path cannot be read.
std::wstring GetModuleIniPath();
// The program's folder with a trailing "\"; kept once worked out; "c:\" when unknown.
std::wstring GetModuleDirectory();
