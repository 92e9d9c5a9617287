#pragma once
// The command line of mxunzip, in the letters Info-ZIP unzip users type:
//   mxunzip [-l|-v|-t|-p|-Z1] [-d DIR] [-P PASSWORD] [-o|-n] [-q|-qq] [-j] [-C] [-L] [-f|-u]
//           [--threads N] [--unsafe-links-as-files] ARCHIVE [PATTERN...] [-x PATTERN...]
// Letters cluster ("-oq", "-qq") and take their values attached or apart
// ("-dout", "-d out"); an option may come anywhere, also after the archive.
#include <optional>
#include <string>
#include <vector>

namespace mx::unzip {

enum class Mode {
    Extract,
    Test,
    List,        // -l
    ListVerbose, // -v with an archive
    NamesOnly,   // -Z1
    Pipe,        // -p: the entries' bytes to standard output
    Help,
    Version,
};
enum class Overwrite { Ask, Always, Never };
// Which entries whose file exists, or does not, are written at all.
enum class Refresh {
    All,
    Freshen, // -f: only files that exist and are older than the entry
    Update,  // -u: those, and files that do not exist yet
};

struct Options {
    Mode mode = Mode::Extract;
    std::string targetFolder; // host path; empty: the current folder
    std::vector<std::string> passwords;
    Overwrite overwrite = Overwrite::Ask;
    Refresh refresh = Refresh::All;
    int quiet = 0;                      // -q: 1, -qq: 2
    bool junkPaths = false;             // -j: every file straight into the target folder
    bool ignoreCase = false;            // -C: patterns match whatever the letters' case
    bool lowerCase = false;             // -L: names stored in capitals only are written in small letters
    int jobs = 0;                       // --threads; 0: one per processor
    bool linksAsFiles = false;          // --unsafe-links-as-files: a refused link is written as a file
    std::string archive;                // host path, or a wildcard naming several archives
    std::vector<std::string> fileSpecs; // patterns of the entries to take; empty: every entry
    std::vector<std::string> excludes;  // -x: patterns of the entries to leave
};

struct ParseResult {
    std::optional<Options> options;
    std::string error; // set when options is empty: a usage error
};

// The most threads --threads accepts.
inline constexpr int kMaxJobs = 256;

ParseResult ParseCommandLine(const std::vector<std::string>& args);
extern const char* const kUsage;
extern const char* const kVersion;

} // namespace mx::unzip
