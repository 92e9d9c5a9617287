/*
 * Helpers that the tests comparing against other tools share. Shell runs a command line and
 * reduces the wait status to an exit code, and HaveTool, Quote and WithArchive build shell command
 * lines on it. ReadTree maps each regular file below a folder to its contents, and RunMxUnzip
 * parses arguments and runs the unzip command in-process with captured output.
 */
#include "tests/oracle/OracleSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "mxunzip/CommandLine.h"
#include "mxunzip/UnzipCommand.h"

namespace mx::test {

namespace fs = std::filesystem;

bool HaveTool(const std::string& name) { return Shell("command -v " + Quote(name) + " >/dev/null 2>&1") == 0; }

int Shell(const std::string& commandLine) {
    int raw = std::system(commandLine.c_str());
    // A command that does not exit normally, such as one killed by a signal, yields -1.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Quote(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string WithArchive(std::string command, const std::string& archive) {
    const auto at = command.find("{out}");
    // 5 is the length of "{out}".
    return command.replace(at, 5, Quote(archive));
}

std::map<std::string, std::string> ReadTree(const std::string& hostFolder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error code keeps a missing folder from throwing; the result is then an empty map.
    for (auto& e : fs::recursive_directory_iterator(hostFolder, ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files[fs::relative(e.path(), hostFolder).generic_string()] = s.str();
    }
    return files;
}

MxUnzipResult RunMxUnzip(const std::vector<std::string>& args) {
    MxUnzipResult result;
    auto parsed = unzip::ParseCommandLine(args);
    // On a parse failure, status stays -1 and err holds the parser's message.
    if (!parsed.options) {
        result.err = parsed.error;
        return result;
    }
    std::ostringstream out, err;
    unzip::Console console{out, err, nullptr, false};
    result.status = unzip::RunUnzipCommand(*parsed.options, console);
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::string RealFixture(const std::string& relative) {
    fs::path p = fs::path(MX_SHARED_DIR) / "fixtures" / "real" / relative;
    // An empty result tells the callers to skip the test.
    return fs::exists(p) ? p.string() : std::string();
}

} // namespace mx::test
