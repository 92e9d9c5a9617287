// The command line an unzip user types: letters with unzip's meanings,
// clustered and with values attached, options after the archive, -x lists.
#include <gtest/gtest.h>

#include "mxunzip/CommandLine.h"

using namespace mx::unzip;

namespace {

// The parts of Options a row states, as one text, so a row reads as a line.
std::string Described(const Options& o) {
    // Each field is added only when it differs from its default, and always in the same order
    // whatever the typing order: mode, d=, P=, o/n, f/u, q, j, C, L, threads, archive, +specs,
    // -excludes. So "-oqdout" reads "extract d=out o q1 [a.zip]".
    std::string d;
    // The name is picked by the enumerator's integer value, so this list's order has to follow
    // Mode's.
    const char* modes[] = {"extract", "test", "list", "verbose", "names", "pipe", "help", "version"};
    d += modes[static_cast<int>(o.mode)];
    if (!o.targetFolder.empty()) d += " d=" + o.targetFolder;
    for (const auto& p : o.passwords)
        d += " P=" + p;
    // Ask is the default and adds nothing; Always adds " o" and the other value adds " n".
    if (o.overwrite != Overwrite::Ask) d += o.overwrite == Overwrite::Always ? " o" : " n";
    if (o.refresh != Refresh::All) d += o.refresh == Refresh::Freshen ? " f" : " u";
    // quiet is a count, so "-qq" and "-q -q" both show as "q2".
    if (o.quiet) d += " q" + std::to_string(o.quiet);
    if (o.junkPaths) d += " j";
    if (o.ignoreCase) d += " C";
    if (o.lowerCase) d += " L";
    if (o.jobs) d += " threads=" + std::to_string(o.jobs);
    // The archive is always written in brackets, even when empty, so "-v" alone reads "version
    // []".
    d += " [" + o.archive + "]";
    for (const auto& s : o.fileSpecs)
        d += " +" + s;
    for (const auto& s : o.excludes)
        d += " -" + s;
    return d;
}

} // namespace

// Each row pairs an argument vector with the Described text its parse must give.
TEST(MxUnzipCommandLine, UnzipLettersClustersAndAttachedValues) {
    const std::pair<std::vector<std::string>, const char*> rows[] = {
        {{"a.zip"}, "extract [a.zip]"},
        {{"-oq", "a.zip"}, "extract o q1 [a.zip]"},
        {{"-qq", "a.zip"}, "extract q2 [a.zip]"},
        {{"-q", "-q", "a.zip"}, "extract q2 [a.zip]"},
        {{"-d", "out dir", "a.zip"}, "extract d=out dir [a.zip]"},
        {{"-dout", "a.zip"}, "extract d=out [a.zip]"},
        {{"a.zip", "-d", "out"}, "extract d=out [a.zip]"},
        {{"-oqdout", "a.zip"}, "extract d=out o q1 [a.zip]"},
        {{"-P", "one", "-Ptwo", "a.zip"}, "extract P=one P=two [a.zip]"},
        {{"-j", "a.zip"}, "extract j [a.zip]"},
        {{"-jo", "a.zip", "sub/*"}, "extract o j [a.zip] +sub/*"},
        {{"-C", "-L", "a.zip"}, "extract C L [a.zip]"},
        {{"-f", "a.zip"}, "extract f [a.zip]"},
        {{"-u", "a.zip"}, "extract u [a.zip]"},
        {{"-fu", "a.zip"}, "extract f [a.zip]"},
        {{"-t", "a.zip"}, "test [a.zip]"},
        {{"-tq", "a.zip"}, "test q1 [a.zip]"},
        {{"-l", "a.zip"}, "list [a.zip]"},
        {{"-v", "a.zip"}, "verbose [a.zip]"},
        {{"-v"}, "version []"},
        {{"-Z1", "a.zip"}, "names [a.zip]"},
        {{"-p", "a.zip", "x.txt"}, "pipe [a.zip] +x.txt"},
        {{"--threads", "3", "a.zip"}, "extract threads=3 [a.zip]"},
        {{"--threads=256", "a.zip"}, "extract threads=256 [a.zip]"},
        // -x takes the names after it until the next option; before the
        // archive it means nothing (older command lines had it to extract).
        {{"a.zip", "*.txt", "b", "-x", "*.bak", "c", "-o"}, "extract o [a.zip] +*.txt +b -*.bak -c"},
        {{"a.zip", "-x", "*.bak", "-d", "out", "more"}, "extract d=out [a.zip] +more -*.bak"},
        {{"-x", "-o", "-q", "a.zip", "sub/b.txt"}, "extract o q1 [a.zip] +sub/b.txt"},
        {{"-x", "a.zip", "b.txt"}, "extract [a.zip] +b.txt"},
        {{"-n", "--", "-odd.zip", "-x"}, "extract n [-odd.zip] +-x"},
        {{"-h"}, "help []"},
        {{"-t", "--help"}, "help []"},
        {{"--version", "a.zip"}, "version []"},
    };
    // The arguments are joined with spaces only to name the row in a failure message.
    for (const auto& [args, expected] : rows) {
        const ParseResult r = ParseCommandLine(args);
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        // ASSERT ends the test here, because the next line dereferences options, which a failed
        // parse leaves empty.
        ASSERT_TRUE(r.options) << line << ": " << r.error;
        EXPECT_EQ(Described(*r.options), expected) << line;
    }
}

// Every vector here must give no options and a non-empty error text.
TEST(MxUnzipCommandLine, RefusesWhatCannotBeMeant) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"-l"},
        {"-l", "-t", "a.zip"},
        {"-lv", "a.zip"},
        {"-o", "-n", "a.zip"},
        {"-on", "a.zip"},
        {"-d"},
        {"-d", "", "a.zip"},
        {"-P"},
        {"-Z", "a.zip"},
        {"-Z2", "a.zip"},
        {"-k", "a.zip"},
        {"-ok", "a.zip"},
        {"--threads", "a.zip"},
        {"--threads", "0", "a.zip"},
        {"--threads=257", "a.zip"},
        {"--threads", "-2", "a.zip"},
        {"--threads", "99999999999", "a.zip"},
        {"--jobs", "2", "a.zip"},
    };
    for (const auto& args : bad) {
        auto r = ParseCommandLine(args);
        // Only the first argument names the row, with "(nothing)" for the empty vector, where
        // args[0] would be out of range.
        EXPECT_FALSE(r.options) << (args.empty() ? "(nothing)" : args[0]);
        EXPECT_FALSE(r.error.empty());
    }
}
