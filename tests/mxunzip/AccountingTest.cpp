// mxunzip accounts for every entry: each is listed, tested or extracted, or
// counted as failed with its reason, and no count wraps whatever an end record
// claims. -l tells an incomplete directory as -t does, with -t's status. Every
// row runs on one thread and on two.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "mxunzip/UnzipCommand.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using mx::zipbuilder::BuildZip;

namespace {

std::string OneEntryArchive() { return BuildZip({{.name = "one.txt", .data = "one\n"}}).bytes; }

// The archive with its end record's entry count (both fields) set to count.
std::string EndRecordCounting(std::string bytes, std::uint16_t count) {
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    mx::zipbuilder::PutLe16(bytes, end + 8, count);
    mx::zipbuilder::PutLe16(bytes, end + 10, count);
    return bytes;
}

// The archive with a Zip64 end record and its locator put before the end
// record, whose count, size and offset are then full: the Zip64 record claims
// entries and places the directory at directoryOffset (where it is, unless given).
std::string Zip64Claiming(const std::string& bytes, std::uint64_t entries,
                          std::optional<std::uint64_t> directoryOffset = std::nullopt) {
    using mx::zipbuilder::Le16;
    using mx::zipbuilder::Le32;
    using mx::zipbuilder::Le64;
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    std::string classic = bytes.substr(end);
    const std::uint32_t offset = static_cast<std::uint8_t>(classic[16]) |
                                 static_cast<std::uint32_t>(static_cast<std::uint8_t>(classic[17])) << 8 |
                                 static_cast<std::uint32_t>(static_cast<std::uint8_t>(classic[18])) << 16 |
                                 static_cast<std::uint32_t>(static_cast<std::uint8_t>(classic[19])) << 24;
    const std::string record = Le32(0x06064B50) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(entries) +
                               Le64(entries) + Le64(end - offset) + Le64(directoryOffset.value_or(offset));
    const std::string locator = Le32(0x07064B50) + Le32(0) + Le64(end) + Le32(1);
    mx::zipbuilder::PutLe16(classic, 8, 0xFFFF);
    mx::zipbuilder::PutLe16(classic, 10, 0xFFFF);
    mx::zipbuilder::PutLe32(classic, 12, 0xFFFFFFFF);
    mx::zipbuilder::PutLe32(classic, 16, 0xFFFFFFFF);
    return bytes.substr(0, end) + record + locator + classic;
}

// Each file below a host folder ("/" separated) with its contents.
std::map<std::string, std::string> RegularFilesIn(const std::string& hostFolder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[it->path().lexically_relative(hostFolder).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

struct Accounted {
    const char* what; // what the archive holds, and how it is made
    std::string archive;
    Mode mode;
    Overwrite overwrite;
    std::string out;                            // stdout, whole
    std::optional<std::string> err;             // stderr, whole ("a.zip" for the archive's path); unset: not checked
    int status;                                 // the exit status
    std::map<std::string, std::string> files{}; // every file below the target afterwards, with its contents
    std::vector<std::string> fileSpecs{};
};

struct Heard {
    int status = -1;
    std::string out, err; // err with "a.zip" for the archive's path
    std::map<std::string, std::string> files;
};

Heard RunAccounted(const Accounted& c, Mode mode, int jobs) {
    mx::test::TempFolder dir;
    dir.WriteFile("a.zip", c.archive);
    Options options;
    options.mode = mode;
    options.overwrite = c.overwrite;
    options.archive = dir.HostPath() + "/a.zip";
    options.targetFolder = dir.HostPath() + "/out";
    options.jobs = jobs;
    options.fileSpecs = c.fileSpecs;
    std::filesystem::create_directories(options.targetFolder);
    std::ostringstream out, err;
    Console console{out, err, nullptr};
    Heard heard;
    heard.status = RunUnzipCommand(options, console);
    // What is counted, not the line told per entry or the archive's name;
    // names with "/" whatever the host's separator.
    auto slashed = [](std::string text) {
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    };
    std::istringstream lines(slashed(out.str()));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t word = line.find_first_not_of(' ');
        const bool perEntry = word != std::string::npos && std::isalpha(static_cast<unsigned char>(line[word])) &&
                              line.find(": ", word) != std::string::npos && line.rfind("mxunzip:", 0) != 0;
        if (line.rfind("Archive:", 0) != 0 && !perEntry) heard.out += line + '\n';
    }
    // A folder's name may end in its separator where the host keeps it.
    heard.err = std::regex_replace(slashed(err.str()), std::regex("/: "), ": ");
    const std::string target = slashed(options.targetFolder), archive = slashed(options.archive);
    for (const std::string& path : {target + "/", target, archive}) {
        const std::string as = path == archive ? "a.zip" : path == target ? "<out>" : "";
        for (auto at = heard.err.find(path); at != std::string::npos; at = heard.err.find(path, at))
            heard.err.replace(at, path.size(), as);
    }
    heard.files = RegularFilesIn(options.targetFolder);
    return heard;
}

// Runs the row on one thread and on two. A listing that finds the archive
// wanting also tells what -t tells of it, with its status (entries that only
// fail when decoded or named fail -t alone).
void ExpectAccounted(const Accounted& c) {
    for (int jobs : {1, 2}) {
        const std::string where = std::string(c.what) + ", -j " + std::to_string(jobs);
        const Heard heard = RunAccounted(c, c.mode, jobs);
        EXPECT_EQ(heard.status, c.status) << where;
        EXPECT_EQ(heard.out, c.out) << where;
        if (c.err) {
            EXPECT_EQ(heard.err, *c.err) << where;
        }
        EXPECT_EQ(heard.files, c.files) << where;
        if (c.mode == Mode::List && c.status != 0) {
            const Heard tested = RunAccounted(c, Mode::Test, jobs);
            EXPECT_EQ(heard.status, tested.status) << where << ": -l and -t";
            EXPECT_EQ(heard.err, tested.err) << where << ": -l and -t";
        }
    }
}

const std::string kListHead = "    Length     Packed  Method    Date       Time   Name\n"
                              "----------  ---------  --------  ---------- -----  ----\n";
const std::string kListFoot = "----------  ---------\n";
const std::string kIncomplete = "mxunzip: a.zip: Central directory incomplete: entries could not be read\n";

} // namespace

TEST(MxUnzipAccounting, EveryEntryIsCountedAndNoCountWraps) {
    const std::string oneListed = kListHead + "         4          4  Stored    2001-11-10 13:16  one.txt\n" +
                                  kListFoot + "         4          4  1 entry  (* encrypted)\n";
    // Windows drops the final dots of a name, and the Linux stand-in does as Windows does.
    const std::string endingInDot = BuildZip({{.name = "good.txt", .data = "g\n"},
                                              {.name = "README.", .data = "r\n"},
                                              {.name = "bad.", .data = "b\n"},
                                              {.name = "sub/x..", .data = "x\n"}})
                                        .bytes;
    const std::string onlyDots = BuildZip({{.name = "good.txt", .data = "g\n"},
                                           {.name = "...", .data = "3\n"},
                                           {.name = "sub/..", .data = "2\n"},
                                           {.name = "sub/.", .data = "1\n"}})
                                     .bytes;
    const Accounted cases[] = {
        {"one entry, a Zip64 end record put in claiming 2^64 - 1", Zip64Claiming(OneEntryArchive(), ~0ull), Mode::Test,
         Overwrite::Always, "1 entry tested OK, 18446744073709551614 failed\n", kIncomplete, 2},
        {"one entry, a Zip64 end record put in claiming 2^64 - 1",
         Zip64Claiming(OneEntryArchive(), ~0ull),
         Mode::Extract,
         Overwrite::Always,
         "1 file extracted, 18446744073709551614 failed, 0 skipped\n",
         kIncomplete,
         2,
         {{"one.txt", "one\n"}}},
        {"one entry, a Zip64 end record put in claiming 2^64 - 1", Zip64Claiming(OneEntryArchive(), ~0ull), Mode::List,
         Overwrite::Always, oneListed, kIncomplete, 2},
        {"one entry, a Zip64 end record put in claiming 2^32 - 1", Zip64Claiming(OneEntryArchive(), 0xFFFFFFFFull),
         Mode::Test, Overwrite::Always, "1 entry tested OK, 4294967294 failed\n", kIncomplete, 2},
        {"one entry, its end record patched to count 3", EndRecordCounting(OneEntryArchive(), 3), Mode::List,
         Overwrite::Always, oneListed, kIncomplete, 2},
        // A name names every entry of that name, as in unzip: the whole
        // directory is read, and found short.
        {"the same name twice, its end record patched to count 3",
         EndRecordCounting(BuildZip({{.name = "one.txt", .data = "one\n"}, {.name = "one.txt", .data = "two\n"}}).bytes,
                           3),
         Mode::List,
         Overwrite::Always,
         kListHead + "         4          4  Stored    2001-11-10 13:16  one.txt\n" +
             "         4          4  Stored    2001-11-10 13:16  one.txt\n" + kListFoot +
             "         8          8  2 entries  (* encrypted)\n",
         kIncomplete,
         2,
         {},
         {"one.txt"}},
        {"one entry, a Zip64 end record put in claiming 3 and placing the directory at the local header",
         Zip64Claiming(OneEntryArchive(), 3, 0), Mode::List, Overwrite::Always, "", kIncomplete, 3},
        {"built with names ending in \".\"", endingInDot, Mode::List, Overwrite::Always,
         kListHead +
             "         2          2  Stored    2001-11-10 13:16  good.txt\n"
             "         2          2  Stored    2001-11-10 13:16  README.\n"
             "         2          2  Stored    2001-11-10 13:16  bad.\n"
             "         2          2  Stored    2001-11-10 13:16  sub/x..\n" +
             kListFoot + "         8          8  4 entries  (* encrypted)\n",
         "", 0},
        {"built with names ending in \".\"", endingInDot, Mode::Test, Overwrite::Always,
         "4 entries tested OK, 0 failed\n", "", 0},
        {"built with names ending in \".\"",
         endingInDot,
         Mode::Extract,
         Overwrite::Always,
         "4 files extracted, 0 failed, 0 skipped\n",
         "",
         0,
         {{"good.txt", "g\n"}, {"README", "r\n"}, {"bad", "b\n"}, {"sub/x", "x\n"}}},
        {"built with names of dots only", onlyDots, Mode::List, Overwrite::Always,
         kListHead +
             "         2          2  Stored    2001-11-10 13:16  good.txt\n"
             "         2          2  Stored    2001-11-10 13:16  ...\n"
             "         2          2  Stored    2001-11-10 13:16  sub/..\n"
             "         2          2  Stored    2001-11-10 13:16  sub/.\n" +
             kListFoot + "         8          8  4 entries  (* encrypted)\n",
         "", 0},
        // The dots go from the name, which then names the target folder or a
        // folder in it: no file can be made, and none is tried. (The first
        // line names no entry: nothing of its name is left.)
        {"built with names of dots only",
         onlyDots,
         Mode::Extract,
         Overwrite::Always,
         "1 file extracted, 3 failed, 0 skipped\n",
         "mxunzip: <out>: The entry's name leaves no file name to write\n"
         "mxunzip: sub: The entry's name leaves no file name to write\n"
         "mxunzip: sub: The entry's name leaves no file name to write\n",
         2,
         {{"good.txt", "g\n"}}},
    };
    for (const Accounted& c : cases)
        ExpectAccounted(c);
}

// Such a name once reached the target folder itself (or a folder in it): -t
// passed the entry, and without -o the target folder "existed" and the entry
// was skipped; a name with nothing in it was passed over. Each must fail,
// with a reason, before anything is made.
TEST(MxUnzipAccounting, AnEntryWhoseNameHoldsNoFileNameFails) {
    const std::string noFileName = BuildZip({{.name = "good.txt", .data = "g\n"},
                                             {.name = "...", .data = "3\n"},
                                             {.name = "sub/..", .data = "2\n"},
                                             {.name = "", .data = "0\n"}})
                                       .bytes;
    const Accounted cases[] = {
        {"built with names of dots only, and an empty one", noFileName, Mode::Test, Overwrite::Always,
         "1 entry tested OK, 3 failed\n", std::nullopt, 2},
        {"built with names of dots only, and an empty one",
         noFileName,
         Mode::Extract,
         Overwrite::Never,
         "1 file extracted, 3 failed, 0 skipped\n",
         std::nullopt,
         2,
         {{"good.txt", "g\n"}}},
    };
    for (const Accounted& c : cases)
        ExpectAccounted(c);
}

// A NUL once cut the name where it stood: "sub/\0x" became the folder "sub/",
// its data dropped without a word, and "\0y" an empty name, passed over.
TEST(MxUnzipAccounting, AnEntryWhoseNameHoldsANulFails) {
    const std::string withNul = BuildZip({{.name = "good.txt", .data = "g\n"},
                                          {.name = std::string("sub/\0x", 6), .data = "x data\n"},
                                          {.name = std::string("\0y", 2), .data = "y data\n"}})
                                    .bytes;
    const Accounted cases[] = {
        {"built with names holding a NUL", withNul, Mode::Test, Overwrite::Always, "1 entry tested OK, 2 failed\n",
         std::nullopt, 2},
        {"built with names holding a NUL",
         withNul,
         Mode::Extract,
         Overwrite::Always,
         "1 file extracted, 2 failed, 0 skipped\n",
         std::nullopt,
         2,
         {{"good.txt", "g\n"}}},
    };
    for (const Accounted& c : cases)
        ExpectAccounted(c);
}
