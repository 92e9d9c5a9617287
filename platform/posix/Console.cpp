/*
 * POSIX console services: the Windows-only setup steps do nothing, arguments are everything after
 * the program name, and a secret line is read with the terminal's echo turned off.
 */
#include "platform/Console.h"

#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace mx::platform {

void SetBinaryStandardOutput() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void ShowProgramTextOnConsole() {}

bool IsTerminal(ConsoleStream stream) {
    int fd = stream == ConsoleStream::Input ? 0 : stream == ConsoleStream::Output ? 1 : 2;
    return isatty(fd) != 0;
}

std::optional<std::string> ReadConsoleLine(bool secret) {
    termios saved{};
    // Echo goes off only when standard input is a terminal whose settings could be read, so those
    // same settings can be put back afterwards; the newline sent to standard error takes the place
    // of the one typed unseen.
    bool hidden = secret && isatty(0) && tcgetattr(0, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(0, TCSANOW, &quiet);
    }
    std::string line;
    bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (hidden) {
        tcsetattr(0, TCSANOW, &saved);
        std::cerr << '\n';
    }
    if (!ok) return std::nullopt;
    return line;
}

} // namespace mx::platform
