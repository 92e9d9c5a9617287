// What failures of the file layer do to output files and to a run: planned
// through the platform's fault seam, the same on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "archive/UnZIP.h"
#include "platform/Exception.h"
#include "platform/Faults.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"
#include "tests/support/RecordingOwner.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipRun.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::archive;
using namespace mx::platform;
using mx::test::RecordingOwner;
using mx::test::TempFolder;
using mx::test::ZipRun;
using mx::zipbuilder::BuildZip;
using Journal = std::vector<std::string>;

namespace {
struct ClearedFaults {
    ~ClearedFaults() { ClearFaults(); }
};
} // namespace

TEST(Faults, OpenForWriteClearsAReadOnlyMarkAndTriesOnce) {
    ClearedFaults cleared;
    TempFolder dir;
    TUnZIP z;
    File f;

    dir.WriteFile("ro.txt", "old");
    ASSERT_EQ(SetAttributes(dir / "ro.txt", kAttrReadOnly), 0);
    PlanFault(FaultOp::Create, 1, kErrorAccessDenied); // what a read-only file gives where rights count
    EXPECT_TRUE(z.OpenForWrite(f, dir / "ro.txt"));
    f.Close();
    std::uint32_t attrs = 0;
    ASSERT_EQ(GetAttributes(dir / "ro.txt", attrs), 0);
    EXPECT_EQ(attrs & kAttrReadOnly, 0u) << "the mark is gone";

    dir.WriteFile("locked.txt", "old");
    PlanFault(FaultOp::Create, 1, kErrorSharingViolation);
    EXPECT_FALSE(z.OpenForWrite(f, dir / "locked.txt")) << "not read-only: no second try";
    EXPECT_EQ(dir.ReadFile("locked.txt"), "old");

    ASSERT_EQ(SetAttributes(dir / "locked.txt", kAttrReadOnly), 0);
    PlanFault(FaultOp::Create, 1, kErrorAccessDenied, 2);
    EXPECT_FALSE(z.OpenForWrite(f, dir / "locked.txt")) << "still refused after clearing the mark";
}

TEST(Faults, AFailedWriteOrCloseAbandonsOnlyThatEntry) {
    struct Case {
        FaultOp op;
        int nth;
        Journal journal;
    };
    const Case cases[] = {
        // The disk fills while the first entry is written: the run goes on.
        {FaultOp::Write,
         1,
         {"activate", "begin a.txt 1", "end a.txt fail", "begin b.txt 2", "end b.txt pass", "deactivate"}},
        // A file that could not be closed may not hold what was written: no pass.
        {FaultOp::Close,
         1,
         {"activate", "begin a.txt 1", "end a.txt fail", "begin b.txt 2", "end b.txt pass", "deactivate"}},
    };
    for (const Case& c : cases) {
        ClearedFaults cleared;
        ZipRun r;
        r.Prepare(BuildZip({{.name = "a.txt", .data = std::string(70000, 'a')}, {.name = "b.txt", .data = "b"}}).bytes);
        PlanFault(c.op, c.nth, kErrorDiskFull);
        EXPECT_EQ(r.Extract(), c.journal);
        EXPECT_EQ(r.Out("b.txt"), "b");
        EXPECT_EQ(OpenFileCount(), 0);
        // Nothing is left open: the archive and the partial file can be removed.
        EXPECT_EQ(RemoveFile(r.Target() + "a.txt"), 0);
        EXPECT_EQ(RemoveFile(r.ArchivePath()), 0);
    }
}

TEST(Faults, AReadFailureInTheDirectoryIsReportedAndEndsTheRunThroughItsClosingSteps) {
    ClearedFaults cleared;
    ZipRun r;
    r.Prepare(BuildZip({{.name = "a.txt", .data = "a"}, {.name = "b.txt", .data = "b"}}).bytes);
    PlanFault(FaultOp::Read, 4, kErrorReadFault); // tail, end record, first header, then the first name
    EXPECT_EQ(r.Extract(), (Journal{"activate", "error 26601 a.zip", "deactivate"}));
    ClearFaults();
    r.owner.journal.clear();
    EXPECT_EQ(r.Extract().size(), 6u) << "the next run works";
}

// Every call of every kind fails once in turn, wherever it falls in the run:
// the run ends through its closing steps or goes on with the next entry, nothing
// stays open, an entry reported as a pass is whole, and the next run works.
TEST(Faults, AFailureAtAnyCallIsNeverAPassAndLeavesNothingOpen) {
    ClearedFaults cleared;
    TempFolder dir;
    const std::vector<std::pair<std::string, std::string>> files{
        {"a.txt", std::string(70000, 'a')}, {"sub\\b.txt", "b"}, {"c.txt", std::string(9000, 'c')}};
    std::vector<mx::zipbuilder::ZipEntrySpec> entries;
    for (const auto& [name, data] : files) {
        std::string stored = name;
        std::replace(stored.begin(), stored.end(), '\\', '/');
        entries.push_back({.name = stored, .data = data});
    }
    dir.WriteFile("a.zip", BuildZip(entries).bytes);

    auto run = [&](RecordingOwner& owner) {
        std::filesystem::remove_all(std::filesystem::path(dir.HostPath()) / "out");
        TUnZIP z;
        try {
            z.SetArchiveFile(dir / "a.zip");
        } catch (const mx::Exception&) {
            // Recognition lets a failed read or close of the archive leave the
            // assignment as the error it is; the run then finds no archive.
        }
        z.SetExtractDir(dir / "out");
        z.SetFileSpec(TStringList{"*.*"});
        owner.Attach(z, dir / "out\\");
        z.ExtractFiles();
    };
    const FaultOp ops[] = {FaultOp::Create, FaultOp::Read,         FaultOp::Write,
                           FaultOp::Close,  FaultOp::CreateFolder, FaultOp::SetAttributes};
    for (FaultOp op : ops) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE("operation " + std::to_string(static_cast<int>(op)) + ", call " + std::to_string(nth));
            RecordingOwner owner;
            PlanFault(op, nth, kErrorDiskFull);
            run(owner);
            const bool reached = TakeFault(op) == 0;
            ClearFaults();
            EXPECT_EQ(OpenFileCount(), 0);
            if (!owner.journal.empty() && owner.journal.front() == "activate") {
                EXPECT_EQ(owner.journal.back(), "deactivate");
            }
            for (const auto& [name, data] : files) {
                const auto& j = owner.journal;
                if (std::find(j.begin(), j.end(), "end " + name + " pass") != j.end()) {
                    EXPECT_EQ(dir.ReadFile("out\\" + name), data) << name;
                }
            }
            if (!reached) break; // the run made fewer calls than nth: every call has failed once
            ASSERT_LT(nth, 200);
        }
    }
    RecordingOwner owner;
    run(owner);
    EXPECT_EQ(std::count_if(owner.journal.begin(), owner.journal.end(),
                            [](const std::string& line) { return line.ends_with(" pass"); }),
              3);
}
