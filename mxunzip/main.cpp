// mxunzip: the extraction component on the command line.
#include <iostream>

#include "mxunzip/CommandLine.h"
#include "mxunzip/UnzipCommand.h"
#include "platform/Console.h"
#include "platform/HostPaths.h"
#include "platform/Interrupts.h"

int main(int argc, char** argv) {
    using namespace mx::unzip;
    std::ios::sync_with_stdio(false);
    // On a case-sensitive host, stored names that differ only in case are
    // different files; the component's own tests keep the Windows rule.
    mx::platform::SetCaseSensitiveNames(true);
    // Names as the host allows them (every character Linux takes; UTF-8 and
    // long paths on Windows), before any path is made.
    mx::platform::UseHostNames(true);
    mx::platform::ShowProgramTextOnConsole();
    ParseResult parsed = ParseCommandLine(mx::platform::ProgramArguments(argc, argv));
    if (!parsed.options) {
        std::cerr << "mxunzip: " << parsed.error << " (mxunzip --help tells the options)\n";
        return kUsageError;
    }
    if (parsed.options->mode == Mode::Help || parsed.options->mode == Mode::Version) {
        std::cout << (parsed.options->mode == Mode::Help ? kUsage : kVersion);
        return kAllWell;
    }
    // An interrupted run leaves no cut file: each is still under its
    // temporary name, which goes.
    mx::platform::RemoveHeldFilesOnInterrupt(kInterrupted);
    // -p sends the entries' bytes as they are.
    if (parsed.options->mode == Mode::Pipe) mx::platform::SetBinaryStandardOutput();
    Console console{std::cout, std::cerr, nullptr, mx::platform::IsTerminal(mx::platform::ConsoleStream::Error)};
    if (mx::platform::IsTerminal(mx::platform::ConsoleStream::Input)) {
        console.ask = [](const std::string& prompt, bool secret) {
            std::cout << std::flush;
            std::cerr << prompt << std::flush;
            return mx::platform::ReadConsoleLine(secret);
        };
    }
    const int status = RunUnzipCommand(*parsed.options, console);
    std::cout << std::flush;
    return status;
}
