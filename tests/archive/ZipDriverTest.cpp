// The extraction driver, seen from the owner: which events come in which order,
// what reaches the disk, and how each failure is reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/Messages.h"
#include "archive/SharedState.h"
#include "archive/UnZIP.h"
#include "platform/FileSystem.h"
#include "platform/HostPaths.h"
#include "tests/support/ZipRun.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::archive;
using mx::test::ZipRun;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::ZipEntrySpec;
using mx::zipbuilder::ZipLayout;
using Journal = std::vector<std::string>;

namespace {

using mx::zipbuilder::Stored;

} // namespace

// Entries are begun in directory order and numbered from 1. The "/" in a name is reported as "\\",
// and "elapsed" comes just before deactivate when recordElapsed is set.
TEST(ZipDriver, ExtractsStoredEntriesInDirectoryOrder) {
    ZipRun r;
    r.Prepare(BuildZip({Stored("a.txt", "alpha"), Stored("sub/b.txt", "beta"), Stored("empty.txt", "")}).bytes);
    r.owner.recordElapsed = true;
    EXPECT_EQ(r.Extract(),
              (Journal{"activate", "begin a.txt 1", "end a.txt pass", "begin sub\\b.txt 2", "end sub\\b.txt pass",
                       "begin empty.txt 3", "end empty.txt pass", "elapsed", "deactivate"}));
    EXPECT_EQ(r.Out("a.txt"), "alpha");
    EXPECT_EQ(r.Out("sub\\b.txt"), "beta");
    EXPECT_TRUE(r.Exists("empty.txt"));
    EXPECT_EQ(r.Out("empty.txt"), "");
    // RecNum ends at the number of entries begun and counted.
    EXPECT_EQ(r.z.RecNum, 3);
    // OutputName still holds the path of the last entry begun after the run ends.
    EXPECT_EQ(r.z.OutputName, r.dir / "out\\empty.txt") << "the last entry begun";
}

// The archive holds readme.txt twice. "readme.txt" never matches docs\readme.txt, so a pattern
// matches the whole stored path. An empty list selects nothing, and several patterns select the
// union of what each selects.
TEST(ZipDriver, SelectionFollowsFileSpec) {
    struct Case {
        TStringList pattern;
        Journal begun;
    };
    const Case cases[] = {
        {{}, {}},
        {{"*.*"}, {"readme.txt", "docs\\readme.txt", "notes.doc", "readme.txt"}},
        {{"*.txt"}, {"readme.txt", "docs\\readme.txt", "readme.txt"}},
        {{"readme.txt"}, {"readme.txt"}},
        {{"read?e.txt"}, {"readme.txt"}}, // a single name without "*" stops at the first match
        {{"*.doc", "nothing"}, {"notes.doc"}},
    };
    for (const Case& c : cases) {
        ZipRun r;
        r.Prepare(BuildZip({Stored("readme.txt", "1"), Stored("docs/readme.txt", "2"), Stored("notes.doc", "3"),
                            Stored("readme.txt", "4")})
                      .bytes);
        // Each case replaces the pattern list before the run starts.
        r.z.SetFileSpec(TStringList(c.pattern));
        Journal begun;
        // Replacing OnBegin directly bypasses the owner's journal. The target prefix is cut off by
        // its length, and the bool is left as it was passed, so entries still extract.
        r.z.OnBegin = [&](TZipCommon*, const std::string& fn, std::int32_t, bool&) {
            begun.push_back(fn.substr((r.dir / "out\\").size()));
        };
        // ExtractFiles is called directly because OnBegin has already been wired by hand.
        r.z.ExtractFiles();
        EXPECT_EQ(begun, c.begun) << (c.pattern.empty() ? "(empty)" : c.pattern[0]);
    }
}

// The folder attribute 0x10 and the volume-label attribute 0x08 each keep an entry out of the run,
// so dir\x.txt is numbered 1.
TEST(ZipDriver, FoldersAndVolumeLabelsAreNeverSelected) {
    ZipRun r;
    ZipEntrySpec folder = Stored("dir/", "");
    folder.externalAttr = 0x10;
    ZipEntrySpec label = Stored("LABEL", "");
    label.externalAttr = 0x08;
    r.Prepare(BuildZip({folder, label, Stored("dir/x.txt", "x")}).bytes);
    EXPECT_EQ(r.Extract(), (Journal{"activate", "begin dir\\x.txt 1", "end dir\\x.txt pass", "deactivate"}));
}

// An empty spec still activates and deactivates, with no error line.
TEST(ZipDriver, AnEmptyFileSpecSelectsNothing) {
    ZipRun r;
    r.Prepare(BuildZip({Stored("a.txt", "x")}).bytes);
    r.z.SetFileSpec(TStringList{});
    EXPECT_EQ(r.Extract(), (Journal{"activate", "deactivate"}));
    EXPECT_FALSE(r.Exists("a.txt"));
}

// A refused overwrite shows up only as "exists", with no begin line, so b.txt takes number 1.
TEST(ZipDriver, OwnerAnswersSkipEntries) {
    ZipRun r;
    r.Prepare(BuildZip({Stored("keep.ini", "new settings"), Stored("b.txt", "b")}).bytes);
    r.dir.WriteFile("out\\keep.ini", "user settings");
    r.owner.acceptExisting = [](const std::string& fn) { return fn != "keep.ini"; };
    EXPECT_EQ(r.Extract(), (Journal{"activate", "exists keep.ini", "begin b.txt 1", "end b.txt pass", "deactivate"}));
    EXPECT_EQ(r.Out("keep.ini"), "user settings");
    EXPECT_EQ(r.z.RecNum, 1) << "the refused entry is not counted";

    ZipRun skipAll;
    skipAll.Prepare(BuildZip({Stored("a.txt", "a"), Stored("b.txt", "b")}).bytes);
    // Refusing in beginEntry still logs each begin, but neither number moves on: both show 1 and
    // RecNum stays 0.
    skipAll.owner.beginEntry = [](const std::string&) { return false; };
    EXPECT_EQ(skipAll.Extract(), (Journal{"activate", "begin a.txt 1", "begin b.txt 1", "deactivate"}));
    EXPECT_EQ(skipAll.z.RecNum, 0);
    EXPECT_FALSE(skipAll.Exists("a.txt"));
}

// The throw ends the run after the first begin. deactivate still comes, no error line appears and
// b.txt never begins, so the exception does not leave Extract.
TEST(ZipDriver, AnExceptionInAHandlerEndsTheRunQuietly) {
    ZipRun r;
    r.Prepare(BuildZip({Stored("a.txt", "a"), Stored("b.txt", "b")}).bytes);
    r.owner.beginEntry = [](const std::string&) -> bool { throw std::runtime_error("owner failure"); };
    EXPECT_EQ(r.Extract(), (Journal{"activate", "begin a.txt 1", "deactivate"}));
    EXPECT_FALSE(r.Exists("a.txt"));
}

// The same archive is run twice, once with OnEnd in place and once without it.
TEST(ZipDriver, CrcVerdictGoesToOnEndOrOnError) {
    ZipEntrySpec bad = Stored("bad.txt", "contents");
    bad.crc = 0x12345678;
    const std::string archive = BuildZip({bad, Stored("good.txt", "g")}).bytes;

    ZipRun withEnd;
    withEnd.Prepare(archive);
    EXPECT_EQ(withEnd.Extract(), (Journal{"activate", "begin bad.txt 1", "end bad.txt fail", "begin good.txt 2",
                                          "end good.txt pass", "deactivate"}));
    // A bad CRC does not remove the file already written.
    EXPECT_EQ(withEnd.Out("bad.txt"), "contents") << "the file stays as written";

    ZipRun withoutEnd;
    withoutEnd.Prepare(archive);
    // Attaching by hand lets OnEnd be cleared after the owner's handlers are set. Without OnEnd,
    // the CRC failure goes to the error handler, and the good entry leaves no line after its
    // begin.
    withoutEnd.owner.Attach(withoutEnd.z, withoutEnd.Target());
    withoutEnd.z.OnEnd = nullptr;
    withoutEnd.z.ExtractFiles();
    EXPECT_EQ(withoutEnd.owner.journal,
              (Journal{"activate", "begin bad.txt 1", "error 25151 bad.txt", "begin good.txt 2", "deactivate"}));
}

// With a data descriptor, the CRC comes from the directory rather than from the local header.
TEST(ZipDriver, DataDescriptorEntriesAreCheckedAgainstTheCentralCrc) {
    ZipRun r;
    ZipEntrySpec described = Stored("d.txt", "described");
    described.dataDescriptor = true;
    r.Prepare(BuildZip({described}).bytes);
    EXPECT_EQ(r.Extract(), (Journal{"activate", "begin d.txt 1", "end d.txt pass", "deactivate"}));
    EXPECT_EQ(r.Out("d.txt"), "described");
}

TEST(ZipDriver, InconsistentLocalHeaderSkipsOnlyThatEntry) {
    ZipRun r;
    ZipEntrySpec broken = Stored("broken.txt", "x");
    // The signature differs only in its top byte.
    broken.localSignature = 0x04034B51;
    r.Prepare(BuildZip({Stored("a.txt", "a"), broken, Stored("c.txt", "c")}).bytes);
    // Only broken.txt fails, and the next entry takes number 2.
    EXPECT_EQ(r.Extract(), (Journal{"activate", "begin a.txt 1", "end a.txt pass", "error 25248 broken.txt",
                                    "begin c.txt 2", "end c.txt pass", "deactivate"}));
}

// Each setup spoils a run that Prepare set up with a good archive.
TEST(ZipDriver, RunLevelFailures) {
    struct Case {
        const char* what;
        std::function<void(ZipRun&)> setup;
        Journal journal;
    };
    const std::string good = BuildZip({Stored("a.txt", "a")}).bytes;
    const Case cases[] = {
        {"no archive name", [](ZipRun& r) { r.z.SetArchiveFile(""); }, {"error 25243"}},
        {"not a ZIP",
         [](ZipRun& r) {
             r.dir.WriteFile("t.gz", "\x1F\x8B\x08\x00 gzip data");
             r.z.SetArchiveFile(r.dir / "t.gz");
         },
         {"error 25242"}},
        {"archive gone since detection", [](ZipRun& r) { mx::platform::RemoveFile(r.dir / "a.zip"); }, {"error 25235"}},
        {"truncated: no end record",
         [&](ZipRun& r) { r.dir.WriteFile("a.zip", good.substr(0, good.size() - 25)); },
         {"error 25108", "deactivate"}},
    };
    for (const Case& c : cases) {
        ZipRun r;
        r.Prepare(good);
        c.setup(r);
        Journal j = r.Extract();
        for (auto& line : j)
            if (line.rfind("error", 0) == 0 && line.size() > 11) line.resize(11); // drop the archive name
        EXPECT_EQ(j, c.journal) << c.what;
    }
}

// A folder named taken blocks the file. Even with the overwrite accepted, the entry just ends in
// fail with no error line, and the run goes on.
TEST(ZipDriver, UnwritableOutputAbandonsTheEntrySilently) {
    ZipRun r;
    r.Prepare(BuildZip({Stored("taken", "x"), Stored("b.txt", "b")}).bytes);
    ASSERT_EQ(mx::platform::CreateFolder(r.dir / "out"), 0);
    ASSERT_EQ(mx::platform::CreateFolder(r.dir / "out\\taken"), 0);
    r.owner.acceptExisting = [](const std::string&) { return true; };
    EXPECT_EQ(r.Extract(), (Journal{"activate", "exists taken", "begin taken 1", "end taken fail", "begin b.txt 2",
                                    "end b.txt pass", "deactivate"}));
}

// The leading "..", the drive and the root slash are dropped, and so is the ".." inside a/../../,
// which leaves a\escape2.txt rather than resolving the path.
TEST(ZipDriver, HostileNamesNeverLeaveTheTargetFolder) {
    ZipRun r;
    r.Prepare(BuildZip({Stored("../escape.txt", "1"), Stored("a/../../escape2.txt", "2"),
                        Stored("C:\\escape3.txt", "3"), Stored("/escape4.txt", "4")})
                  .bytes);
    r.Extract();
    EXPECT_EQ(r.Out("escape.txt"), "1");
    EXPECT_EQ(r.Out("a\\escape2.txt"), "2");
    EXPECT_EQ(r.Out("escape3.txt"), "3");
    EXPECT_EQ(r.Out("escape4.txt"), "4");
    EXPECT_FALSE(mx::platform::FindFirstExists(r.dir / "escape.txt"));
    EXPECT_FALSE(mx::platform::FindFirstExists(r.dir / "escape2.txt"));
}

TEST(ZipDriver, LongNamesKeepTheWalkInStep) {
    ZipRun r;
    // 150 + 1 + 149 + 4 gives a 304-byte stored name.
    const std::string longName = std::string(150, 'd') + "/" + std::string(149, 'f') + ".txt";
    r.Prepare(BuildZip({Stored(longName, "long"), Stored("after.txt", "after")}).bytes);
    Journal j = r.Extract();
    // The six lines are activate, two begin/end pairs and deactivate, so j[3] is the second begin.
    ASSERT_EQ(j.size(), 6u);
    EXPECT_EQ(j[3], "begin after.txt 2") << "the entry after a 304-byte name is found";
    EXPECT_EQ(r.Out("after.txt"), "after");
}

TEST(ZipDriver, ACommentHoldingTheEndSignatureHidesTheRealRecord) {
    ZipRun r;
    std::string comment = "see PK";
    comment += "\x05\x06";
    comment += std::string(20, 'z');
    r.Prepare(BuildZip({Stored("a.txt", "a")}, {.comment = comment}).bytes);
    // The false record counts no entries but points at none: the run reports
    // the directory as incomplete rather than pass for an empty archive.
    EXPECT_EQ(r.Extract(), (Journal{"activate", "error 26601 a.zip", "deactivate"}));
}

TEST(ZipDriver, OffsetsOfAnArchiveFoundThroughTheStringTableAreRelative) {
    // "MZ" followed by 4000 zero bytes: 4002 bytes in front of the archive.
    const std::string stub = "MZ" + std::string(4000, '\0');
    for (bool relative : {true, false}) {
        ZipRun r;
        r.Prepare(
            BuildZip({Stored("a.txt", "inside")}, {.prefix = relative ? stub : "", .offsetsRelative = true}).bytes);
        if (relative) {
            // What detection leaves when string resource 1 names the archive's offset.
            Shared().SfxOffset = static_cast<std::int32_t>(stub.size());
            // ArchiveStart is SfxOffset + 1, which is 4003 here.
            r.z.ArchiveStart = Shared().SfxOffset + 1;
        }
        EXPECT_EQ(r.Extract(), (Journal{"activate", "begin a.txt 1", "end a.txt pass", "deactivate"})) << relative;
        EXPECT_EQ(r.Out("a.txt"), "inside");
        // SfxOffset lives in shared state, so it is reset after every run, including the one that
        // did not set it.
        Shared().SfxOffset = 0;
    }
}

TEST(ZipDriver, DatesAndAttributesFollowSetDateTo) {
    namespace fs = std::filesystem;
    ZipRun r;
    ZipEntrySpec old = Stored("old.txt", "x");
    // The year counts from 1980 in bits 25 and up (20 gives 2000), the month sits at bit 21, the
    // day at bit 16 and the hour at bit 11.
    old.dosDateTime = (20u << 25) | (6u << 21) | (15u << 16) | (12u << 11); // 2000-06-15 12:00:00
    r.Prepare(BuildZip({old}).bytes);
    r.Extract();
    auto stamp = fs::last_write_time(mx::platform::ToHostPath(r.dir / "out\\old.txt"));
    auto age = fs::file_time_type::clock::now() - stamp;
    // The limit uses 365-day years, so an age of 20 of them comes out a few days short of a
    // calendar 20 years.
    EXPECT_GT(age, std::chrono::hours(24 * 365 * 20)) << "dated from the entry";

    // A writer that streams may leave the local header's date zero: the
    // directory's date is the file's, as other extractors take it.
    ZipRun streamed;
    ZipEntrySpec late = old;
    late.localDosDateTime = 0;
    late.dataDescriptor = true;
    streamed.Prepare(BuildZip({late}).bytes);
    streamed.Extract();
    // Both files carry the same directory date, so their stamps must match exactly.
    EXPECT_EQ(fs::last_write_time(mx::platform::ToHostPath(streamed.dir / "out\\old.txt")), stamp)
        << "dated from the directory";

    ZipRun now;
    now.Prepare(BuildZip({old}).bytes);
    // With sdSysDate, the entry's date is not applied.
    now.z.SetSetDateTo(sdSysDate);
    now.Extract();
    auto fresh = fs::last_write_time(mx::platform::ToHostPath(now.dir / "out\\old.txt"));
    EXPECT_LT(fs::file_time_type::clock::now() - fresh, std::chrono::hours(1)) << "left at the time of writing";
}

// A test run still reports a CRC failure through end fail, but writes nothing to the disk.
TEST(ZipDriver, TestRunsCheckWithoutWriting) {
    ZipRun r;
    ZipEntrySpec bad = Stored("bad.txt", "contents");
    bad.crc = 1;
    r.Prepare(BuildZip({Stored("a.txt", "a"), bad}).bytes);
    r.z.TestOnly = true;
    EXPECT_EQ(r.Extract(), (Journal{"activate", "begin a.txt 1", "end a.txt pass", "begin bad.txt 2",
                                    "end bad.txt fail", "deactivate"}));
    EXPECT_FALSE(r.Exists("a.txt"));
}

TEST(ZipDriver, ProgressOfStoredEntries) {
    struct Case {
        TProgressMode mode;
        std::vector<std::string> sizes;
        Journal progress;
        std::string refused = ""; // an entry the owner does not extract
    };
    const Case cases[] = {
        // Chunks of 32768 bytes, one report each, and the final 100 of the entry.
        {byFile, {std::string(70000, 's')}, {"progress 47", "progress 94", "progress 100", "progress 100"}},
        {byArchive,
         {std::string(300, 'a'), std::string(100, 'b')},
         {"progress 75", "progress 100", "progress 100"}}, // the first entry ends short of the whole
        {byFile, {std::string(8, 'e')}, {"progress 100", "progress 100"}},
        // A refused entry counts as done for the run, first or last.
        {byArchive, {std::string(300, 'a'), std::string(100, 'b')}, {"progress 75", "progress 100"}, "f1"},
        {byArchive, {std::string(300, 'a'), std::string(100, 'b')}, {"progress 100", "progress 100"}, "f0"},
        {byFile, {std::string(300, 'a'), std::string(100, 'b')}, {"progress 100", "progress 100"}, "f1"},
    };
    for (const Case& c : cases) {
        // The refused name labels any failure, and it is empty when nothing is refused.
        SCOPED_TRACE(c.refused);
        ZipRun r;
        std::vector<ZipEntrySpec> entries;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            entries.push_back(Stored("f" + std::to_string(i), c.sizes[i]));
        r.Prepare(BuildZip(entries).bytes);
        r.z.ProgressMode = c.mode;
        r.owner.recordProgress = true;
        // An empty refused matches neither f0 nor f1, so every entry proceeds.
        r.owner.beginEntry = [&c](const std::string& fn) { return fn != c.refused; };
        Journal progress;
        for (const auto& line : r.Extract())
            if (line.rfind("progress", 0) == 0) progress.push_back(line);
        EXPECT_EQ(progress, c.progress);
    }
}
