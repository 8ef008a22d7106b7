#pragma once
// Windows command lines: one text that the started program cuts into its arguments by the
// rules of the C runtime (CommandLineToArgvW): blanks separate, double quotes group, a quote
// after 2n backslashes opens or closes a group (n backslashes kept), after 2n+1 it is a
// literal quote. The first element, the program, only knows quotes: no backslash escapes.

#include <string>
#include <vector>

namespace win::cmdline {

std::vector<std::wstring> Split(const std::wstring& p_strCommandLine);

// The program element alone and the rest of the line after it (without the separating blanks).
void SplitProgram(const std::wstring& p_strCommandLine, std::wstring& p_strProgram,
                  std::wstring& p_strRest);

// One argument written so that Split gives it back unchanged (quoted only when needed).
std::wstring Quote(const std::wstring& p_strArgument);

} // namespace win::cmdline
