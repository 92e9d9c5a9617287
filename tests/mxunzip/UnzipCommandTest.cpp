// What mxunzip tells and returns when entries fail: each failed entry is
// counted under its own name with its reason, and the exit status says so.
#include <gtest/gtest.h>

#include <sstream>

#include "mxunzip/UnzipCommand.h"
#include "platform/Faults.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::ZipEntrySpec;

// Each bad entry sits between two good copies of the same entry, so every run should end with two
// successes and one failure whatever the bad entry's reason, and the status must still be the one
// that reason earns.
TEST(MxUnzipCommand, EachFailedEntryIsCountedUnderItsNameWithItsReason) {
    const ZipEntrySpec good{.name = "good.txt", .data = "fine\n"};
    struct Case {
        const char* what;
        ZipEntrySpec bad;
        const char* message; // what stderr says of the bad entry
        // The exit status expected from the whole run, which is the bad entry's, even though the
        // two good entries pass.
        int status;
    } cases[] = {
        {"local header elsewhere",
         {.name = "moved.txt", .data = "m", .localSignature = 0x12345678},
         "moved.txt: Inconsistant local header",
         kEntryDamaged},
        {"a method without a name",
         {.name = "odd.bin", .data = "o", .method = 77, .packed = "xyz"},
         "odd.bin: compression method 77 is not supported",
         kUnsupported},
        {"AES", {.name = "aes.bin", .data = "o", .method = 99, .packed = "xyz"}, "aes.bin: AES", kUnsupported},
        {"wrong CRC", {.name = "crc.txt", .data = "c", .crc = 1}, "crc.txt: File fails CRC check", kEntryDamaged},
        {"damaged data",
         {.name = "bad.bin", .data = "b", .method = 8, .packed = "\xff\xff\xff\xff"},
         "bad.bin: ",
         kEntryDamaged},
    };
    // Told once, whichever way the run goes: the reason comes on one channel.
    auto toldTimes = [](const std::string& text, const std::string& message) {
        // The name is the message up to and including its first colon, so "bad.bin: " is counted
        // as "bad.bin:" and the reason after it may vary.
        const std::string name = message.substr(0, message.find(':') + 1);
        std::size_t n = 0;
        // Each search starts one past the last hit, so every mention of the name is counted,
        // including repeats on one line; a count of 1 means the reason was not also repeated by a
        // summary or a second thread.
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
            ++n;
        return n;
    };
    for (const Case& c : cases) {
        // All four pairings of mode and thread count, since with two jobs a failure could be
        // reported from a worker as well as from the main loop.
        for (auto [mode, jobs] : {std::pair{Mode::Test, 1}, {Mode::Test, 2}, {Mode::Extract, 1}, {Mode::Extract, 2}}) {
            mx::test::TempFolder dir;
            // A fresh folder and archive for each pairing keep files extracted by one run from
            // meeting the next run.
            dir.WriteFile("a.zip", BuildZip({good, c.bad, good}).bytes);
            Options options;
            options.mode = mode;
            options.overwrite = Overwrite::Always;
            options.archive = dir.HostPath() + "/a.zip";
            options.targetFolder = dir.HostPath() + "/out";
            options.jobs = jobs;
            std::ostringstream out, err;
            Console console{out, err, nullptr};
            EXPECT_EQ(RunUnzipCommand(options, console), c.status) << c.what;
            EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
            EXPECT_EQ(toldTimes(err.str(), c.message), 1u) << c.what << " -j " << jobs << ": " << err.str();
            // The summary line goes to stdout, not stderr, and its wording differs by mode.
            EXPECT_NE(
                out.str().find(mode == Mode::Test ? "2 entries tested OK, 1 failed" : "2 files extracted, 1 failed"),
                std::string::npos)
                << c.what << ": " << out.str();
        }
    }
}

// Neither an empty archive nor one whose folders are marked only by a trailing slash counts as a
// failure; folder entries are left out of the count, so three entries give "1 entry".
TEST(MxUnzipCommand, ArchivesWithNoFilesOrOnlyFolderEntriesSucceedAlikeUnderTestAndExtract) {
    struct Case {
        const char* what;
        std::vector<ZipEntrySpec> entries;
        // Written in -t's words; the -x form is derived from it below.
        const char* tested; // the summary of -t; -x says the same with "files extracted"
        bool empty;
    } cases[] = {
        {"no entries", {}, "0 entries tested OK, 0 failed", true},
        {"folder entries known by their name",
         {{.name = "d/", .externalAttr = 0}, {.name = "d/f.txt", .data = "hi\n"}, {.name = "e/"}},
         "1 entry tested OK, 0 failed",
         false},
    };
    for (const Case& c : cases) {
        for (Mode mode : {Mode::Test, Mode::Extract}) {
            mx::test::TempFolder dir;
            dir.WriteFile("a.zip", BuildZip(c.entries).bytes);
            Options options;
            options.mode = mode;
            options.archive = dir.HostPath() + "/a.zip";
            options.targetFolder = dir.HostPath() + "/out";
            std::ostringstream out, err;
            Console console{out, err, nullptr};
            EXPECT_EQ(RunUnzipCommand(options, console), 0) << c.what << ": " << err.str();
            EXPECT_EQ(out.str().find("the archive is empty, nothing to do") != std::string::npos, c.empty) << c.what;
            std::string summary = c.tested;
            // For "1 entry tested OK, 0 failed" this keeps "1 ", adds "file extracted" and the
            // tail from the comma, giving "1 file extracted, 0 failed"; "0 entries..." becomes "0
            // files extracted, 0 failed". It keeps only the first two characters, so counts must
            // be one digit.
            if (mode == Mode::Extract)
                summary = summary.substr(0, 2) + (summary[0] == '1' ? "file" : "files") + " extracted" +
                          summary.substr(summary.find(','));
            EXPECT_NE(out.str().find(summary), std::string::npos) << c.what << ": " << out.str();
        }
    }
}

// A read or a close that fails on the archive itself ends the run with kArchiveUnreadable, and
// stderr names the archive after the program's prefix.
TEST(MxUnzipCommand, AnArchiveThatCannotBeReadEndsWithStatusThree) {
    for (mx::platform::FaultOp op : {mx::platform::FaultOp::Read, mx::platform::FaultOp::Close}) {
        mx::test::TempFolder dir;
        dir.WriteFile("a.zip", BuildZip({{.name = "a.txt", .data = "a"}}).bytes);
        Options options;
        options.mode = Mode::Test;
        options.archive = dir.HostPath() + "/a.zip";
        std::ostringstream out, err;
        Console console{out, err, nullptr};
        mx::platform::PlanFault(op, 1, 112); // the first of its kind is recognition's
        const int status = RunUnzipCommand(options, console);
        // Faults are cleared before the expectations and before the next loop's file writes, so a
        // planned fault reaches only the run.
        mx::platform::ClearFaults();
        EXPECT_EQ(status, kArchiveUnreadable) << static_cast<int>(op);
        EXPECT_NE(err.str().find("mxunzip: " + options.archive + ": "), std::string::npos) << err.str();
    }
}

TEST(MxUnzipCommand, EntriesThatOverlapRefuseTheArchiveWithUnzipsStatus) {
    // Made by pointing every central header at the first local header: one
    // entry's data named three times, the simplest zip bomb.
    mx::zipbuilder::BuiltZip built = BuildZip(
        {{.name = "a.txt", .data = "aaaa"}, {.name = "b.txt", .data = "bbbb"}, {.name = "c.txt", .data = "cccc"}});
    // The central directory is walked header by header from its start.
    std::size_t at = built.centralOffset;
    for (int entry = 0; entry < 3; ++entry) {
        // Offset 42 of a central header holds its local header's offset; all three now point at
        // a.txt's.
        mx::zipbuilder::PutLe32(built.bytes, at + 42, built.localOffsets[0]);
        // Each central header is 46 fixed bytes plus its name, whose length is at offset 28; for
        // "a.txt" that is 46 + 5 = 51 bytes on. Extra fields and comments are not added, so this
        // relies on the builder writing none.
        at += 46 + (static_cast<unsigned char>(built.bytes[at + 28]) | static_cast<unsigned char>(built.bytes[at + 29])
                                                                           << 8);
    }
    for (Mode mode : {Mode::Test, Mode::Extract}) {
        for (int jobs : {1, 2}) {
            mx::test::TempFolder dir;
            dir.WriteFile("a.zip", built.bytes);
            Options options;
            options.mode = mode;
            options.overwrite = Overwrite::Always;
            options.archive = dir.HostPath() + "/a.zip";
            options.targetFolder = dir.HostPath() + "/out";
            options.jobs = jobs;
            std::ostringstream out, err;
            Console console{out, err, nullptr};
            // The overlap is refused as a bomb in both modes and with either number of jobs, and
            // stderr must say "overlap".
            EXPECT_EQ(RunUnzipCommand(options, console), kRefusedAsBomb) << "-j " << jobs;
            EXPECT_NE(err.str().find("overlap"), std::string::npos) << err.str();
        }
    }
}
