// Two entries of other stored names that reach one file (folders junked,
// a separator read two ways, letters' case or "_" on Windows) never land on
// one file unnoticed: the later one is told and left out, or renamed where
// the user answers so, and the summary counts the files on disk. Each row on
// one thread and on two; the Windows rows run under Wine.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "mxunzip/UnzipCommand.h"
#include "platform/HostPaths.h"
#include "tests/support/ProgramNames.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using namespace mx::zipbuilder;
namespace fs = std::filesystem;

namespace {

// Collects only regular files, so a folder or link left behind never shows in the map. Names are
// relative to root with "/" separators and kept as raw UTF-8 bytes, so the rows' UTF-8 names
// compare byte for byte on either platform. A folder that cannot be listed stops the walk quietly
// through ec, and the shorter map then fails the row's comparison.
std::map<std::string, std::string> FilesOnDisk(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        // generic_u8string gives char8_t; copying it element by element keeps the same bytes in a
        // plain std::string.
        const std::u8string name = it->path().lexically_relative(root).generic_u8string();
        files[std::string(name.begin(), name.end())] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// One archive and everything a run of it must leave. Rows are aggregates filled in field order, so
// a row may stop after status and take the defaults for the rest.
struct ClashRow {
    const char* what;
    std::vector<ZipEntrySpec> entries;
    std::map<std::string, std::string> files; // every file below the target afterwards
    int status;
    std::string summary;   // the summary's line
    std::string said = {}; // in stderr
    bool junk = false;     // -j
    Overwrite overwrite = Overwrite::Always;
    // When not empty, RunClashRows installs an ask callback that hands these out one per prompt.
    // When empty, console.ask is left unset.
    std::vector<std::string> answers = {}; // typed at prompts, in order; a terminal where not empty
};

// Runs every row twice, with one job and with two. Each run gets a fresh TempFolder, so neither
// run sees the other's files. ProgramNames lives for the whole loop.
void RunClashRows(const std::vector<ClashRow>& rows) {
    mx::test::ProgramNames names;
    for (const ClashRow& row : rows) {
        for (int jobs : {1, 2}) {
            mx::test::TempFolder dir;
            dir.WriteFile("a.zip", BuildZip(row.entries).bytes);
            Options options;
            options.overwrite = row.overwrite;
            options.junkPaths = row.junk;
            options.archive = dir.HostPath() + "/a.zip";
            options.targetFolder = dir.HostPath() + "/out";
            options.jobs = jobs;
            std::ostringstream out, err;
            // Copied for each run, so the two-job run gets the full list of answers again.
            std::deque<std::string> answers(row.answers.begin(), row.answers.end());
            Console console{out, err, nullptr};
            if (!answers.empty()) {
                // Echoes each prompt to err, so a row's said text can match the prompt itself, as
                // with "[r]ename, [n]o". Once the answers run out it returns nullopt.
                console.ask = [&](const std::string& prompt, bool) -> std::optional<std::string> {
                    err << prompt << '\n';
                    if (answers.empty()) return std::nullopt;
                    std::string answer = answers.front();
                    answers.pop_front();
                    // A new name is typed relative to where the user stands.
                    if (prompt == "new name: ") answer = dir.HostPath() + "/out/" + answer;
                    return answer;
                };
            }
            // Labels each expectation below with the row's name and its job count.
            const std::string where = std::string(row.what) + " -j " + std::to_string(jobs) + "\n" + err.str();
            EXPECT_EQ(RunUnzipCommand(options, console), row.status) << where;
            EXPECT_EQ(FilesOnDisk(fs::path(dir.HostPath()) / "out"), row.files) << where;
            // Matched as a substring, so "1 file extracted, 1 failed" also passes when the full
            // line goes on with ", 0 skipped".
            EXPECT_NE(out.str().find(row.summary), std::string::npos) << where << out.str();
            // An empty said checks nothing in stderr.
            if (!row.said.empty()) {
                EXPECT_NE(err.str().find(row.said), std::string::npos) << where;
            }
            // Every answer a row lists must have been asked for, so a row whose prompts stop early
            // fails here.
            EXPECT_TRUE(answers.empty()) << where << "answers left over";
        }
    }
}

} // namespace

// Rows shared by both platforms come first; the rows that depend on the host's naming rules are
// appended below.
TEST(MxUnzipNameClashes, TheLaterEntryIsToldAndLeftOutOrRenamed) {
    std::vector<ClashRow> rows = {
        {"folders junked",
         {Stored("a/x.txt", "first"), Stored("b/x.txt", "second")},
         {{"x.txt", "first"}},
         kWarning,
         "1 file extracted, 1 failed, 0 skipped",
         "b/x.txt not extracted: a/x.txt, an earlier entry of this archive, was extracted under the same name",
         true},
        {"a separator read two ways (a DOS name's backslash)",
         {Stored("dir/x.txt", "slash"), Stored("dir\\x.txt", "backslash")},
         {{"dir/x.txt", "slash"}},
         kWarning,
         "1 file extracted, 1 failed",
         "dir\\x.txt not extracted"},
        {"components that go",
         {Stored("a/b.txt", "plain"), Stored("a/./b.txt", "dotted"), Stored("../a/b.txt", "climbing")},
         {{"a/b.txt", "plain"}},
         kWarning,
         "1 file extracted, 2 failed"},
        {"the same stored name twice is an update, not a clash",
         {Stored("same.txt", "old"), Stored("same.txt", "new")},
         {{"same.txt", "new"}},
         kAllWell,
         "2 files extracted, 0 failed"},
        {"never replaced, -n neither keeps it quietly",
         {Stored("a/x.txt", "first"), Stored("b/x.txt", "second")},
         {{"x.txt", "first"}},
         kWarning,
         "1 file extracted, 1 failed",
         "b/x.txt not extracted",
         true,
         Overwrite::Never},
        {"renamed where the user answers so",
         {Stored("a/x.txt", "first"), Stored("b/x.txt", "second")},
         {{"x.txt", "first"}, {"x2.txt", "second"}},
         kAllWell,
         "2 files extracted, 0 failed, 0 skipped",
         "is where a/x.txt of this archive was extracted: [r]ename, [n]o",
         true,
         Overwrite::Ask,
         {"?", "r", "x.txt", "x2.txt"}},
        {"left out where the user answers no",
         {Stored("a/x.txt", "first"), Stored("b/x.txt", "second")},
         {{"x.txt", "first"}},
         kAllWell,
         "1 file extracted, 0 failed, 1 skipped",
         "",
         true,
         Overwrite::Ask,
         {"n"}},
    };
#ifndef _WIN32
    // On Linux the two names differ only in case and are kept apart, so both files exist and the
    // status is kAllWell.
    rows.push_back({"letters' case tells Linux names apart",
                    {Stored("README", "upper"), Stored("readme", "lower")},
                    {{"README", "upper"}, {"readme", "lower"}},
                    kAllWell,
                    "2 files extracted, 0 failed"});
#else
    // Flag 0x800 marks the stored names as UTF-8, so these two names stay apart instead of meeting
    // as the same characters.
    rows.push_back({"names outside the ANSI code page no longer meet",
                    {{.name = "\xE4\xB8\xAD\xE6\x96\x87.txt", .data = "zh", .flags = 0x800},
                     {.name = "\xE6\x97\xA5\xE6\x9C\xAC.txt", .data = "ja", .flags = 0x800}},
                    {{"\xE4\xB8\xAD\xE6\x96\x87.txt", "zh"}, {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "ja"}},
                    kAllWell,
                    "2 files extracted, 0 failed"});
    // Case folds accented letters as well, so "étè"-style and "README"/"readme" pairs each meet:
    // the later entry of each pair fails, which gives 2 extracted and 2 failed.
    rows.push_back({"letters' case, accented letters' too",
                    {{.name = "\xC3\x89t\xC3\xA9.txt", .data = "upper", .flags = 0x800},
                     {.name = "\xC3\xA9t\xC3\xA9.txt", .data = "lower", .flags = 0x800},
                     Stored("README", "r"),
                     Stored("readme", "r2")},
                    {{"\xC3\x89t\xC3\xA9.txt", "upper"}, {"README", "r"}},
                    kWarning,
                    "2 files extracted, 2 failed"});
    // "?" and "*" both become "_", so "a*.txt" reaches the "a_.txt" of "a?.txt". A trailing dot is
    // dropped, so "trail." meets "trail".
    rows.push_back({"characters made \"_\", dots that go",
                    {Stored("a?.txt", "q"), Stored("a*.txt", "s"), Stored("trail", "t"), Stored("trail.", "d")},
                    {{"a_.txt", "q"}, {"trail", "t"}},
                    kWarning,
                    "2 files extracted, 2 failed",
                    "a*.txt not extracted: a?.txt"});
#endif
    // Each row runs with one job and with two.
    RunClashRows(rows);
}
