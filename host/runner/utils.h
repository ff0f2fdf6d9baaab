// Console and command-line utilities of the host program.
#pragma once

#include <string>
#include <vector>

// Opens a console of the process's own and sends standard output and standard error to it.
void OpenDebugConsole();

// The process's command line split by the shell's rules, without the program's name, each argument
// converted with WideToUtf8. Empty when the command line cannot be split.
std::vector<std::string> ReadCommandLineArguments();

// Strict UTF-16 to UTF-8: none, an empty text and a text that is not valid UTF-16 give the empty text.
std::string WideToUtf8(const wchar_t* utf16);
