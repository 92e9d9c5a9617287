/*
 * Turns the installer's argument line into a TSetupCommand by scanning it from left to right.
 * Blanks between arguments are skipped, and each argument is split at its first '=' into an
 * upper-cased name and a raw value. A /D= switch ends the scan and takes the rest of the line. Any
 * unrecognised switch stops the scan at once and sets error. After the scan, a folder that was
 * given but is empty becomes an error; SetupUsageText holds the help text shown for such a line.
 */
#include "setup/SetupCommandLine.h"

#include <cctype>

namespace mx::setup {
namespace {

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One argument from position at: up to the next blank outside double quotes,
// the quotes themselves dropped.
std::string NextArgument(const std::string& line, std::size_t& at) {
    std::string argument;
    bool quoted = false;
    for (; at < line.size(); ++at) {
        const char c = line[at];
        // A quote only toggles the quoted state and is never copied, so a"b c"d reads as the
        // single argument ab cd.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // The loop stops on the blank itself and leaves at pointing at it; the caller's loop then
        // skips it.
        if (!quoted && (c == ' ' || c == '\t')) break;
        argument += c;
    }
    return argument;
}

} // namespace

TSetupCommand ParseSetupCommand(const std::string& arguments) {
    TSetupCommand command;
    std::size_t at = 0;
    while (at < arguments.size()) {
        if (arguments[at] == ' ' || arguments[at] == '\t') {
            ++at;
            continue;
        }
        // NSIS's /D= takes the rest of the line as it stands.
        if (arguments.compare(at, 3, "/D=") == 0 || arguments.compare(at, 3, "/d=") == 0) {
            // Everything after the three characters is the folder, quotes and inner blanks
            // included; only trailing blanks are trimmed, so "/D=C:\My Apps  " gives "C:\My Apps".
            std::string folder = arguments.substr(at + 3);
            while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t'))
                folder.pop_back();
            command.folder = folder;
            break;
        }
        const std::string argument = NextArgument(arguments, at);
        // With no '=' in the argument, find gives npos and substr keeps the whole argument as the
        // name, with an empty value.
        const std::string name = Upper(argument.substr(0, argument.find('=')));
        const std::string value =
            argument.find('=') == std::string::npos ? "" : argument.substr(argument.find('=') + 1);
        // An empty value for /DIR, /D or /LOG fails its test and falls through to the
        // unknown-switch error, so "/DIR=" is refused.
        if (name == "/S" || name == "/SILENT" || name == "/VERYSILENT") {
            command.unattended = true;
        } else if ((name == "/DIR" || name == "/D") && !value.empty()) {
            // A folder quoted whole, as a launcher quotes an argument with blanks.
            command.folder = value;
        } else if (name == "/LOG" && !value.empty()) {
            command.logFile = value;
        } else if (name == "/SUPPRESSMSGBOXES" || name == "/NORESTART" || name == "/SP-") {
        } else {
            command.error = "Unknown switch " + argument;
            return command;
        }
    }
    // The /D= branch can store an empty string, as "/D=" followed only by blanks does; the check
    // here catches it after the loop.
    if (command.folder && command.folder->empty()) command.error = "The folder after /D= or /DIR= is empty";
    return command;
}

const char* SetupUsageText() {
    return "Merovex Setup installs Merovex.\r\n\r\n"
           "mx_setup.exe [/S] [/LOG=file] [/D=folder]\r\n\r\n"
           "/S\tinstall without the window (also /VERYSILENT or /SILENT)\r\n"
           "/LOG=file\twrite what the installation did into file\r\n"
           "/D=folder\tinstall into folder; the last switch, without quotes (or /DIR=\"folder\")\r\n\r\n"
           "Without switches the window guides the installation.";
}

} // namespace mx::setup
