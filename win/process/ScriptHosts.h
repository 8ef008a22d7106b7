#pragma once
// The interpreters that run scripts on the emulated machine: machine.ini [ScriptHosts] maps an
// extension (".vbs", or "vbs") to a host command line, e.g. "vbs=/bin/sh"; the script's host
// path and its arguments follow that command. machine.ini is the machine's own description,
// so the interpreter it names is the one meant to run the machine's scripts.

#include <optional>
#include <string>
#include <vector>

namespace win::proc {

// The extension of a file name, with its dot, as written ("" when there is none): the text
// after the last "." of the last element.
std::wstring ExtensionOf(const std::wstring& p_strPath);

// The host command for scripts of the extension (compared without regard to case); nullopt
// when machine.ini names none.
std::optional<std::vector<std::string>> ScriptHostFor(const std::wstring& p_strExtension);

// Whether the program name is the Windows Script Host (WScript.exe or CScript.exe).
bool IsWindowsScriptHost(const std::wstring& p_strProgram);

} // namespace win::proc
