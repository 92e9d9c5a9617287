#include "mxunzip/CommandLine.h"

namespace mx::unzip {

const char* const kUsage =
    "usage: mxunzip [-l | -t | -x] [-d DIR] [-P PASSWORD]... [-o | -n] [-q] [-j N] ARCHIVE [FILESPEC...]\n"
    "  -x  extract (the default) below DIR, with the stored folders\n"
    "  -t  test: decode every entry and check its CRC, writing nothing\n"
    "  -l  list the entries without decoding them\n"
    "  -d  target folder (default: the current folder)\n"
    "  -P  a password to try on encrypted entries (may be repeated)\n"
    "  -o  overwrite existing files without asking;  -n  never overwrite\n"
    "  -q  quiet: no progress and no summary\n"
    "  -j  entries decoded on N threads at once (default: one per processor; 1: one at a time)\n"
    "  -h, --help  this text;  --version  the program's version\n"
    "FILESPEC: names or patterns with * and ? (default: every entry)\n"
    "Exit status: 0 all well, 1 some entry failed, 2 the archive could not be read,\n"
    "  12 refused because its entries overlap (a zip bomb), 80 interrupted.\n";

const char* const kVersion = "mxunzip 1.1, the extraction component of the Merovex setup program\n";

namespace {
bool ParseJobs(const std::string& text, int& jobs) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    jobs = std::stoi(text);
    return jobs >= 1 && jobs <= kMaxJobs;
}
} // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    bool modeGiven = false, overwriteGiven = false;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto setMode = [&](Mode m) {
            if (modeGiven && o.mode != m) return false;
            o.mode = m;
            modeGiven = true;
            return true;
        };
        auto setOverwrite = [&](Overwrite w) {
            if (overwriteGiven && o.overwrite != w) return false;
            o.overwrite = w;
            overwriteGiven = true;
            return true;
        };
        if (a == "-h" || a == "--help" || a == "--version") {
            // Asked for anywhere, they answer and nothing else runs.
            o.mode = a == "--version" ? Mode::Version : Mode::Help;
            return {o, {}};
        } else if (a == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a == "-x" || a == "-t" || a == "-l") {
            if (!setMode(a == "-x" ? Mode::Extract : a == "-t" ? Mode::Test : Mode::List))
                return {std::nullopt, "choose one of -l, -t and -x"};
        } else if (a == "-o" || a == "-n") {
            if (!setOverwrite(a == "-o" ? Overwrite::Always : Overwrite::Never))
                return {std::nullopt, "choose one of -o and -n"};
        } else if (a == "-q") {
            o.quiet = true;
        } else if (a == "-d") {
            auto v = value();
            if (!v || v->empty()) return {std::nullopt, "-d needs a folder"};
            o.targetFolder = *v;
        } else if (a == "-j") {
            auto v = value();
            if (!v || !ParseJobs(*v, o.jobs)) return {std::nullopt, "-j needs a number from 1 to 256"};
        } else if (a == "-P") {
            auto v = value();
            if (!v) return {std::nullopt, "-P needs a password"};
            o.passwords.push_back(*v);
        } else if (a.size() > 1 && a[0] == '-') {
            return {std::nullopt, "unknown option " + a};
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty()) return {std::nullopt, "no archive given"};
    o.archive = positional.front();
    o.fileSpecs.assign(positional.begin() + 1, positional.end());
    return {o, {}};
}

} // namespace mx::unzip
