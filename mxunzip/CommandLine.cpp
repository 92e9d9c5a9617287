/*
 * Turns the argument words into an Options value, or into a usage error, in one pass. Each word is
 * a name, "--" (after which every word is a name), a long option, or a cluster of single letters
 * read one by one. The lambdas hold the shared rules: a mode or an overwrite choice may be
 * repeated but not changed, and the first name is the archive. A help or version request returns
 * at once, whatever follows it; otherwise the archive must have been named.
 */
#include "mxunzip/CommandLine.h"

namespace mx::unzip {

const char* const kUsage =
    "usage: mxunzip [-l|-v|-t|-p|-Z1] [-opts] ARCHIVE [PATTERN...] [-x PATTERN...] [-d DIR]\n"
    "Extracts every entry of ARCHIVE (or those PATTERN names) below DIR, with the stored folders.\n"
    "  -l  list the entries             -v  list them with method, ratio, CRC and the comment\n"
    "  -t  test: decode and check every entry, writing nothing\n"
    "  -p  write the entries' bytes to standard output, nothing else\n"
    "  -Z1 the entries' names only, one a line\n"
    "  -d DIR  extract below DIR (default: the current folder); -dDIR also works\n"
    "  -x PATTERN...  leave out the entries these patterns name (after the archive)\n"
    "  -o  replace existing files without asking     -n  never replace an existing file\n"
    "  -f  freshen: replace existing files older than their entry, make no new file\n"
    "  -u  update: as -f, and make the files that do not exist yet\n"
    "  -j  junk paths: every file straight into DIR, without the stored folders\n"
    "  -C  patterns match whatever the letters' case (on Windows they always do)\n"
    "  -L  names stored in capitals only are written in small letters\n"
    "  -P PASSWORD  try this password on encrypted entries (may be repeated)\n"
    "  -q  no line per file and no summary            -qq  only errors\n"
    "  --threads N  decode entries on N threads (default: one per processor; 1: one at a time)\n"
    "  --unsafe-links-as-files  a symbolic link to an absolute path, or one that leads out of\n"
    "      DIR, is written as a file holding the link's target (default: not made, and told)\n"
    "  -h, --help  this text;  --version  the program's version\n"
    "Letters cluster and take their values attached: -oq, -qq, -dout, -Ppw.\n"
    "PATTERN matches the whole stored path, folders written with \"/\" (\"\\\" too on Windows):\n"
    "  * any characters (\"/\" included), ? one character, [abc] [a-z] [!a-z] one of a set,\n"
    "  \\* a \"*\" itself (Linux). Case counts on Linux unless -C. ARCHIVE may be a quoted\n"
    "  wildcard ('*.zip'): each archive it names is done in turn.\n"
    "Where mxunzip differs from unzip: the thread count is --threads (unzip has no such\n"
    "  option); -P may be given more than once; -Z takes only 1 (names only); a file is\n"
    "  written under a temporary name and takes its own only once it checked good, so an\n"
    "  entry that fails leaves the file that was there; a link out of DIR is not made, and\n"
    "  nothing is written through a link; two entries that reach one file never replace\n"
    "  each other (on a terminal without -o or -n the later one may be renamed).\n"
    "Exit status:\n"
    "  0 all well\n"
    "  1 a warning: some entry was left out (an existing file kept with nobody to ask,\n"
    "    a wrong password where other entries went well)\n"
    "  2 some entry is damaged (CRC, data, local header, directory incomplete)\n"
    "  3 the archive could not be read at all\n"
    "  9 an archive was not found, or is not a ZIP archive\n"
    "  10 the command line is wrong\n"
    "  11 a pattern named no entry (none it names is taken)\n"
    "  12 refused: the archive's entries overlap (a zip bomb)\n"
    "  50 a file could not be created or written (the disk is full, permission denied ...)\n"
    "  80 interrupted\n"
    "  81 an entry's compression method or encryption is not supported\n"
    "  82 no entry could be read for want of the right password\n";

const char* const kVersion = "mxunzip 2.0, the extraction component of the Merovex setup program\n";

namespace {

// At most three digits, so std::stoi cannot overflow or throw here. The range check then allows 1
// to kMaxJobs: "300" parses but is refused, and "0300" is refused by its length.
bool ParseJobs(const std::string& text, int& jobs) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    jobs = std::stoi(text);
    return jobs >= 1 && jobs <= kMaxJobs;
}

// A usage error carries no options; its text goes in ParseResult.error.
ParseResult Refuse(const std::string& why) { return {std::nullopt, why}; }

} // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    bool modeGiven = false, overwriteGiven = false, excluding = false, verbose = false;
    // Repeating a mode, as in "-ll" or "-l -l", is accepted, but a second, different mode is
    // refused, so "-lt" fails at the "t".
    auto setMode = [&](Mode m) {
        if (modeGiven && o.mode != m) return false;
        o.mode = m;
        modeGiven = true;
        return true;
    };
    // The same for -o and -n: "-oo" passes, "-on" is refused.
    auto setOverwrite = [&](Overwrite w) {
        if (overwriteGiven && o.overwrite != w) return false;
        o.overwrite = w;
        overwriteGiven = true;
        return true;
    };
    auto positional = [&](const std::string& a) {
        // The first name is the archive wherever -x stands (as unzip has it).
        if (o.archive.empty())
            o.archive = a;
        else if (excluding)
            o.excludes.push_back(a);
        else
            o.fileSpecs.push_back(a);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // After "--" even words starting with "-" are names, so an archive called "-x.zip" can
            // still be given.
            for (++i; i < args.size(); ++i)
                positional(args[i]);
            break;
        }
        // A lone "-" counts as a name, not an option.
        if (a.size() < 2 || a[0] != '-') {
            positional(a);
            continue;
        }
        // Any option word ends an -x list. In "a.zip -x b -q c", b is left out and c is a pattern
        // of entries to take.
        excluding = false;
        if (a[1] == '-') {
            if (a == "--help" || a == "--version") {
                o.mode = a == "--help" ? Mode::Help : Mode::Version;
                return {o, {}};
            }
            if (a == "--unsafe-links-as-files") {
                o.linksAsFiles = true;
                continue;
            }
            // Accepts both "--threads N" and "--threads=N". "--threads" is 9 characters, so only
            // the "=" form is longer, and its value starts at index 10: "--threads=8" gives "8".
            // With no next word the value stays empty and ParseJobs refuses it.
            if (a == "--threads" || a.rfind("--threads=", 0) == 0) {
                std::string value;
                if (a.size() > 9)
                    value = a.substr(10);
                else if (i + 1 < args.size())
                    value = args[++i];
                if (!ParseJobs(value, o.jobs)) return Refuse("--threads needs a number from 1 to 256");
                continue;
            }
            return Refuse("unknown option " + a);
        }
        // Letters are read left to right, so "-oq" sets both. A letter that takes a value ends the
        // cluster.
        for (std::size_t k = 1; k < a.size(); ++k) {
            const char c = a[k];
            switch (c) {
            // Returns at once, so letters and words after -h are never checked.
            case 'h': o.mode = Mode::Help; return {o, {}};
            case 'l':
            case 't':
            case 'p':
                if (!setMode(c == 'l' ? Mode::List : c == 't' ? Mode::Test : Mode::Pipe))
                    return Refuse("choose one of -l, -v, -t, -p and -Z1");
                break;
            case 'v':
                verbose = true;
                if (!setMode(Mode::ListVerbose)) return Refuse("choose one of -l, -v, -t, -p and -Z1");
                break;
            case 'Z':
                // The "1" must follow in the same word; it is consumed here so it is not read as a
                // letter.
                if (k + 1 >= a.size() || a[k + 1] != '1') return Refuse("-Z: only -Z1 (names only) is known");
                ++k;
                if (!setMode(Mode::NamesOnly)) return Refuse("choose one of -l, -v, -t, -p and -Z1");
                break;
            case 'd':
            case 'P': {
                // The value is the rest of the word, or the next word.
                std::string value;
                if (k + 1 < a.size())
                    value = a.substr(k + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                    return Refuse(c == 'd' ? "-d needs a folder" : "-P needs a password");
                if (c == 'd') {
                    // An empty folder, given as an empty next word, is refused, while an empty
                    // password is kept as given.
                    if (value.empty()) return Refuse("-d needs a folder");
                    o.targetFolder = value;
                } else {
                    o.passwords.push_back(value);
                }
                // The value took the rest of the word, so no further letters are read: "-Ppq" is
                // the password "pq", not -P followed by -q.
                k = a.size();
                break;
            }
            case 'x':
                // Before the archive it means nothing, as in unzip (where
                // older mxunzip command lines had it to extract).
                excluding = !o.archive.empty();
                break;
            case 'o':
            case 'n':
                if (!setOverwrite(c == 'o' ? Overwrite::Always : Overwrite::Never))
                    return Refuse("choose one of -o and -n");
                break;
            // Counted, so "-qq" and "-q -q" both give 2.
            case 'q': ++o.quiet; break;
            case 'j': o.junkPaths = true; break;
            case 'C': o.ignoreCase = true; break;
            case 'L': o.lowerCase = true; break;
            // -f wins over -u in either order: -u leaves Freshen in place, and a later -f
            // overwrites Update.
            case 'f': o.refresh = Refresh::Freshen; break;
            case 'u':
                if (o.refresh != Refresh::Freshen) o.refresh = Refresh::Update;
                break;
            default: return Refuse(std::string("unknown option -") + c);
            }
        }
    }
    if (o.archive.empty()) {
        // "-v" alone asks who we are, as in unzip.
        if (verbose && o.fileSpecs.empty()) {
            o.mode = Mode::Version;
            return {o, {}};
        }
        return Refuse("no archive given");
    }
    return {o, {}};
}

} // namespace mx::unzip
