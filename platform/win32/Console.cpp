#include "platform/Console.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <windows.h>

namespace mx::platform {

void SetBinaryStandardOutput() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool IsTerminal(ConsoleStream stream) {
    int fd = stream == ConsoleStream::Input ? 0 : stream == ConsoleStream::Output ? 1 : 2;
    return _isatty(fd) != 0;
}

std::optional<std::string> ReadConsoleLine(bool secret) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    bool hidden = secret && GetConsoleMode(in, &saved);
    if (hidden) SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::string line;
    bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (hidden) {
        SetConsoleMode(in, saved);
        std::cerr << '\n';
    }
    if (!ok) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

} // namespace mx::platform
