#pragma once
// The console a command-line program runs in.
#include <optional>
#include <string>
#include <vector>

namespace mx::platform {

enum class ConsoleStream { Input, Output, Error };

bool IsTerminal(ConsoleStream stream);
// Makes standard output pass bytes as they are: Windows would otherwise turn
// each "\n" into "\r\n", damaging a file sent there. Nothing elsewhere.
void SetBinaryStandardOutput();
// The program's arguments (without its own name) in the program's text. On
// Windows with host names those are read again from the system in UTF-16:
// the ANSI ones have lost what the code page cannot hold.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Makes a console show the program's text as written, until the program
// ends: on Windows with host names, UTF-8 (the console would read it in the
// OEM code page). Output sent elsewhere is the bytes as written.
void ShowProgramTextOnConsole();
// Reads one line from standard input; with secret, the terminal does not echo
// it. Nothing when the input has ended.
std::optional<std::string> ReadConsoleLine(bool secret);

} // namespace mx::platform
