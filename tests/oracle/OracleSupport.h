#pragma once
// What the tests against other tools share: running a tool, reading back a
// folder, and running mxunzip in-process.
#include <map>
#include <string>
#include <vector>

namespace mx::test {

// True when the command exists on PATH.
bool HaveTool(const std::string& name);
// Runs a shell command line; returns its exit status.
int Shell(const std::string& commandLine);
// Quotes a text for the shell.
std::string Quote(const std::string& text);
// An archiver's command line with "{out}" replaced by the quoted archive path.
std::string WithArchive(std::string command, const std::string& archive);

// Every regular file below a host folder: relative path ("/" separated) to contents.
std::map<std::string, std::string> ReadTree(const std::string& hostFolder);

struct MxUnzipResult {
    int status = -1;
    std::string out, err;
};
// Runs mxunzip's command with these arguments (host paths), answering no prompt.
MxUnzipResult RunMxUnzip(const std::vector<std::string>& args);

// The real archives made by other archivers, when that folder is there.
std::string RealFixture(const std::string& relative);

} // namespace mx::test
