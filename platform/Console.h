#pragma once
// The console a command-line program runs in.
#include <optional>
#include <string>

namespace mx::platform {

enum class ConsoleStream { Input, Output, Error };

bool IsTerminal(ConsoleStream stream);
// Makes standard output pass bytes as they are: Windows would otherwise turn
// each "\n" into "\r\n", damaging a file sent there. Nothing elsewhere.
void SetBinaryStandardOutput();
// Reads one line from standard input; with secret, the terminal does not echo
// it. Nothing when the input has ended.
std::optional<std::string> ReadConsoleLine(bool secret);

} // namespace mx::platform
