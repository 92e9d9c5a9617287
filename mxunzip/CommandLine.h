#pragma once
// The command line of mxunzip:
//   mxunzip [-l | -t | -x] [-d DIR] [-P PASSWORD]... [-o | -n] [-q] [-j N] ARCHIVE [FILESPEC...]
#include <optional>
#include <string>
#include <vector>

namespace mx::unzip {

enum class Mode { Extract, Test, List, Help, Version };
enum class Overwrite { Ask, Always, Never };

struct Options {
    Mode mode = Mode::Extract;
    std::string targetFolder; // host path; empty: the current folder
    std::vector<std::string> passwords;
    Overwrite overwrite = Overwrite::Ask;
    bool quiet = false;
    int jobs = 0;        // threads that decode entries; 0: one per processor
    std::string archive; // host path
    std::vector<std::string> fileSpecs;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error; // set when options is empty
};

// The most threads -j accepts.
inline constexpr int kMaxJobs = 256;

ParseResult ParseCommandLine(const std::vector<std::string>& args);
extern const char* const kUsage;
extern const char* const kVersion;

} // namespace mx::unzip
