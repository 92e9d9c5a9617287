/*
 * Console and command-line glue for Windows. When host names are on, arguments come from the
 * UTF-16 command line and console lines are read in UTF-16, both turned into program text by
 * win32::ProgramText. Otherwise the narrow argv and std::cin are used as given.
 * ShowProgramTextOnConsole switches the console's output page to UTF-8 once and records the old
 * page so RestoreConsoleOutputPage can give it back.
 */
#include "platform/Console.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <windows.h>

#include "platform/HostPaths.h"
#include "platform/win32/ConsolePage.h"
#include "platform/win32/WideNames.h"

namespace mx::platform {

void SetBinaryStandardOutput() {
    // Text already buffered in text mode is written out before the mode changes.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool IsTerminal(ConsoleStream stream) {
    int fd = stream == ConsoleStream::Input ? 0 : stream == ConsoleStream::Output ? 1 : 2;
    return _isatty(fd) != 0;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    std::vector<std::string> args;
    if (!HostNamesOn()) {
        // Both branches skip element 0, the program's own name.
        for (int i = 1; i < argc; ++i)
            args.emplace_back(argv[i]);
        return args;
    }
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return ProgramArguments(argc, argv);
    for (int i = 1; i < count; ++i)
        args.push_back(win32::ProgramText(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return args;
}

namespace {
// A page of 0 means not yet asked; once it is set, ShowProgramTextOnConsole does nothing on later
// calls. gConsolePageChanged is set only when the page was really switched, so restoring is a
// no-op otherwise.
volatile UINT gConsoleOutputPage = 0;
volatile LONG gConsolePageChanged = 0;
void RestoreAtExit() { win32::RestoreConsoleOutputPage(); }
} // namespace

void win32::RestoreConsoleOutputPage() {
    if (gConsolePageChanged) SetConsoleOutputCP(gConsoleOutputPage);
}

void ShowProgramTextOnConsole() {
    if (!HostNamesOn() || gConsoleOutputPage != 0) return;
    // The console's page is the console's, shared with the shell that runs
    // the program: it is given back at the end.
    gConsoleOutputPage = GetConsoleOutputCP();
    // The function gives up when the page is unknown (0), already UTF-8, or cannot be set. The
    // changed flag then stays 0, so nothing is restored.
    if (gConsoleOutputPage == 0 || gConsoleOutputPage == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    gConsolePageChanged = 1;
    std::atexit(RestoreAtExit);
}

namespace {

// A line typed at the console itself, read in UTF-16: the console's input
// page cannot carry every name a user may type.
std::optional<std::string> ReadWideConsoleLine(HANDLE in) {
    std::wstring line;
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        // A failed or empty read ends the line. If nothing was typed yet it reports end of input;
        // otherwise the partial line is returned.
        if (!ReadConsoleW(in, &c, 1, &got, nullptr) || got == 0) {
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == L'\n') break;
        // CR is dropped and LF ends the line, so a typed CR LF yields the bare text.
        if (c != L'\r') line += c;
    }
    return win32::ProgramText(line);
}

} // namespace

std::optional<std::string> ReadConsoleLine(bool secret) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const bool console = GetConsoleMode(in, &saved) != 0;
    // Echo is turned off only for a secret read from a real console. Piped input has no console
    // mode to change.
    bool hidden = secret && console;
    if (hidden) SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::optional<std::string> result;
    if (console && HostNamesOn()) {
        result = ReadWideConsoleLine(in);
    } else {
        std::string line;
        if (std::getline(std::cin, line)) {
            // Drops the CR of CR LF lines from piped input.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            result = line;
        }
    }
    if (hidden) {
        SetConsoleMode(in, saved);
        // The user's Enter was not echoed while echo was off, so a newline is written to keep
        // later output on its own line.
        std::cerr << '\n';
    }
    return result;
}

} // namespace mx::platform
