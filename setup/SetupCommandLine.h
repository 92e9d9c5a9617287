#pragma once
// The switches that let an administrator or a package manager install without
// the window, in the letters NSIS installers take (/S, /D=folder as the last
// switch, unquoted, spaces and all) and those of Inno Setup's (/VERYSILENT,
// /SILENT, /DIR="folder", /LOG="file"; /SUPPRESSMSGBOXES, /NORESTART and /SP-
// change nothing here and are accepted). Switch names are not case-sensitive.
#include <optional>
#include <string>

namespace mx::setup {

struct TSetupCommand {
    bool unattended = false;
    std::optional<std::string> folder; // the installation folder, when given
    std::string logFile;               // where an unattended run writes what it did
    std::string error;                 // not empty: the line was not understood, and why
};

// Reads the arguments as Windows hands them to the program (without its name).
TSetupCommand ParseSetupCommand(const std::string& arguments);

// What the switches are, for the box that answers a line not understood.
const char* SetupUsageText();

} // namespace mx::setup
