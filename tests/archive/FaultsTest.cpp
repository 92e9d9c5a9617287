// What failures of the file layer do to output files and to a run: planned
// through the platform's fault seam, the same on every system.
#include <gtest/gtest.h>

#include "archive/UnZIP.h"
#include "platform/Faults.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"
#include "tests/support/RecordingOwner.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipBuilder.h"

using namespace mx::archive;
using namespace mx::platform;
using mx::test::BuildZip;
using mx::test::RecordingOwner;
using mx::test::TempFolder;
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
        {FaultOp::Close,
         1,
         {"activate", "begin a.txt 1", "end a.txt pass", "begin b.txt 2", "end b.txt pass", "deactivate"}},
    };
    for (const Case& c : cases) {
        ClearedFaults cleared;
        TempFolder dir;
        dir.WriteFile(
            "a.zip",
            BuildZip({{.name = "a.txt", .data = std::string(70000, 'a')}, {.name = "b.txt", .data = "b"}}).bytes);
        TUnZIP z;
        RecordingOwner owner;
        z.SetArchiveFile(dir / "a.zip");
        z.SetExtractDir(dir / "out");
        z.SetFileSpec(TStringList{"*.*"});
        owner.Attach(z, dir / "out\\");
        PlanFault(c.op, c.nth, kErrorDiskFull);
        z.ExtractFiles();
        EXPECT_EQ(owner.journal, c.journal);
        EXPECT_EQ(dir.ReadFile("out\\b.txt"), "b");
        // Nothing is left open: the archive and the partial file can be removed.
        EXPECT_EQ(RemoveFile(dir / "out\\a.txt"), 0);
        EXPECT_EQ(RemoveFile(dir / "a.zip"), 0);
    }
}

TEST(Faults, AReadFailureInTheDirectoryEndsTheRunThroughItsClosingSteps) {
    ClearedFaults cleared;
    TempFolder dir;
    dir.WriteFile("a.zip", BuildZip({{.name = "a.txt", .data = "a"}, {.name = "b.txt", .data = "b"}}).bytes);
    TUnZIP z;
    RecordingOwner owner;
    z.SetArchiveFile(dir / "a.zip");
    z.SetExtractDir(dir / "out");
    z.SetFileSpec(TStringList{"*.*"});
    owner.Attach(z, dir / "out\\");
    PlanFault(FaultOp::Read, 4, kErrorReadFault); // tail, end record, first header, then the first name
    z.ExtractFiles();
    EXPECT_EQ(owner.journal, (Journal{"activate", "deactivate"}));
    ClearFaults();
    owner.journal.clear();
    z.ExtractFiles();
    EXPECT_EQ(owner.journal.size(), 6u) << "the next run works";
}
