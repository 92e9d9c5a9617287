// Link entries through the decode step, bench by bench as mxunzip's workers
// run it: a link is made only once its target checked good, and a folder one
// bench found free of links is looked at again once another bench made one.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <filesystem>

#include "archive/EntryWorkbench.h"
#include "archive/Messages.h"
#include "platform/Faults.h"
#include "platform/SystemErrors.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::archive;
namespace fs = std::filesystem;

namespace {

// A stored entry's plan, its bytes read along, landing as the host allows.
EntryPlan StoredPlan(const std::string& target, const std::string& name, const std::string& data, std::uint32_t mode) {
    EntryPlan plan;
    plan.OutputName = target + name;
    plan.TargetFolder = target;
    plan.Params = DecodeParams{0, 0, static_cast<std::int32_t>(data.size()), static_cast<std::int32_t>(data.size())};
    plan.ExpectedCrc = mx::zipbuilder::Crc32Of(data);
    plan.Landing.On = true;
    plan.Landing.UnixMode = mode;
    return plan;
}

} // namespace

TEST(LinkEntries, AFolderFoundFreeIsLookedAtAgainOnceAnotherBenchMadeALink) {
    mx::test::TempFolder dir;
    const std::string target = dir.Path() + "out\\";
    fs::create_directories(fs::path(dir.HostPath()) / "out" / "sub");
    EntryOutput sinkA, sinkB;
    EntryWorkbench benchA(sinkA, true), benchB(sinkB, true);
    auto run = [&](EntryWorkbench& bench, const EntryPlan& plan, const std::string& data) {
        return bench.Run(plan, &data);
    };

    // Bench A finds "a" free of links, then cannot make the file.
    mx::platform::PlanFault(mx::platform::FaultOp::Create, 1, mx::platform::kErrorAccessDenied);
    EXPECT_EQ(run(benchA, StoredPlan(target, "a\\x.txt", "x", 0100644), "x").Outcome, EntryOutcome::WriteFailed);
    mx::platform::ClearFaults();
    // Bench B makes "a" a link into the target.
    const EntryResult link = run(benchB, StoredPlan(target, "a", "sub", 0120777), "sub");
    ASSERT_EQ(link.Outcome, EntryOutcome::Extracted);
    EXPECT_EQ(link.LinkTarget, "sub");
    ASSERT_TRUE(fs::is_symlink(fs::path(dir.HostPath()) / "out" / "a"));
    // Bench A must not trust what it found before.
    const EntryResult through = run(benchA, StoredPlan(target, "a\\y.txt", "y", 0100644), "y");
    EXPECT_EQ(through.Outcome, EntryOutcome::WriteFailed);
    EXPECT_EQ(through.MessageId, msgLinkOnTheWay);
    EXPECT_FALSE(fs::exists(fs::path(dir.HostPath()) / "out" / "sub" / "y.txt"));
}

TEST(LinkEntries, ALinkIsMadeOnlyOnceItsTargetCheckedGood) {
    mx::test::TempFolder dir;
    const std::string target = dir.Path() + "out\\";
    fs::create_directories(fs::path(dir.HostPath()) / "out");
    EntryOutput sink;
    EntryWorkbench bench(sink, true);
    EntryPlan plan = StoredPlan(target, "l", "sub", 0120777);
    plan.ExpectedCrc ^= 1;
    const std::string data = "sub";
    const EntryResult r = bench.Run(plan, &data);
    EXPECT_EQ(r.Outcome, EntryOutcome::CrcMismatch);
    EXPECT_TRUE(fs::is_empty(fs::path(dir.HostPath()) / "out")) << "neither a link nor a temporary file";
}
#endif
