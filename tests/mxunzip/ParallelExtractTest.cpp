// mxunzip on several threads leaves what it leaves on one: the same files with
// the same contents, dates and attributes, the same lines printed and the same
// exit status, over archives of every kind and over the hostile ones.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "mxunzip/SystemReasons.h"
#include "mxunzip/UnzipCommand.h"
#include "platform/Faults.h"
#include "tests/support/HostileArchives.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::ZipEntrySpec;
namespace fs = std::filesystem;

namespace {

// Everything a run left in its folder, and what it said.
struct RunResult {
    int status = -1;
    std::string out, err;
    std::map<std::string, std::string> tree; // relative name -> kind, permissions, date, contents
};

// Every path below root, one folder at a time with none held open while going
// deeper: a hostile name nests thousands of folders, deeper than Windows lists,
// and a folder that cannot be listed must not end the walk elsewhere.
void ForEachPath(const fs::path& root, const std::function<void(const fs::path&)>& visit) {
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path folder = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (it->is_directory(typeEc) && !it->is_symlink(typeEc)) pending.push_back(it->path());
            visit(it->path());
        }
    }
}

std::string Describe(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    std::ostringstream d;
    d << (st.type() == fs::file_type::directory ? "dir " : "file ") << std::oct
      << static_cast<unsigned>(st.permissions()) << std::dec;
    if (st.type() == fs::file_type::regular) {
        d << ' ' << fs::last_write_time(p, ec).time_since_epoch().count() << ' ';
        std::ifstream in(p, std::ios::binary);
        d << std::string(std::istreambuf_iterator<char>(in), {});
    }
    return d.str();
}

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

struct RunSetup {
    Mode mode = Mode::Extract;
    Overwrite overwrite = Overwrite::Always;
    std::vector<std::string> passwords;
    std::vector<std::string> fileSpecs;
    std::map<std::string, std::string> existing; // files in the target before the run ("/" separated)
    bool existingReadOnly = false;               // with the read-only mark
};

// Runs one command in a fresh folder: the archive in in/, the target five
// levels down, so a name that climbs out lands where the tree still sees it.
RunResult RunWith(int jobs, const std::function<std::string(const std::string& around)>& build, const RunSetup& setup,
                  const std::function<void()>& beforeRun = {}) {
    mx::test::TempFolder dir;
    dir.WriteFile("in\\a.zip", build(dir.Path()));
    const std::string target = dir.HostPath() + "/a/b/c/d/out";
    fs::create_directories(target);
    for (const auto& [name, data] : setup.existing) {
        fs::create_directories(fs::path(target + "/" + name).parent_path());
        std::ofstream(target + "/" + name, std::ios::binary) << data;
        // A date of its own, so that a file left alone compares equal across
        // runs: a year back from the first run, in whole seconds. (A fixed
        // count from the clock's epoch lands in the 23rd century, where the
        // Windows build leaves the file's own date, which differs per run.)
        static const fs::file_time_type kOwnDate =
            std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
        fs::last_write_time(target + "/" + name, kOwnDate);
        if (setup.existingReadOnly)
            fs::permissions(target + "/" + name,
                            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
    }
    Options options;
    options.mode = setup.mode;
    options.overwrite = setup.overwrite;
    options.passwords = setup.passwords;
    options.fileSpecs = setup.fileSpecs;
    options.archive = dir.HostPath() + "/in/a.zip";
    options.targetFolder = target;
    options.jobs = jobs;
    std::ostringstream out, err;
    Console console{out, err, nullptr};
    RunResult r;
    if (beforeRun) beforeRun();
    r.status = RunUnzipCommand(options, console);
    // Each run has a folder of its own, which names aimed at it carry.
    const std::string own = fs::path(dir.HostPath()).filename().string();
    r.out = Replaced(out.str(), own, "<dir>");
    r.err = Replaced(err.str(), own, "<dir>");
    // The archive itself is left out: it was written for each run.
    ForEachPath(dir.HostPath(), [&](const fs::path& p) {
        // Cut rather than fs::relative, which costs a look-up per level of a deep tree.
        if (const std::string name = p.generic_string().substr(dir.HostPath().size() + 1); name != "in/a.zip")
            r.tree[Replaced(name, own, "<dir>")] = Describe(p);
        // Leave nothing read-only behind for the folder's removal.
        std::error_code ec;
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
    });
    return r;
}

// The names whose entries differ, each with the start of what each run left.
std::string TreeDifferences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string differences;
    auto add = [&](const std::string& name, const std::string& x, const std::string& y) {
        differences += name + ": " + x.substr(0, 60) + " | " + y.substr(0, 60) + "\n";
    };
    for (const auto& [name, d] : a)
        if (auto it = b.find(name); it == b.end() || it->second != d) add(name, d, it == b.end() ? "-" : it->second);
    for (const auto& [name, d] : b)
        if (!a.count(name)) add(name, "-", d);
    return differences;
}

void ExpectSameOnAnyThreads(const std::string& what, const std::function<std::string(const std::string&)>& build,
                            const RunSetup& setup) {
    const RunResult one = RunWith(1, build, setup);
    for (int jobs : {2, 4}) {
        const RunResult many = RunWith(jobs, build, setup);
        EXPECT_EQ(many.status, one.status) << what << ", -j " << jobs;
        EXPECT_EQ(many.out, one.out) << what << ", -j " << jobs;
        EXPECT_EQ(many.err, one.err) << what << ", -j " << jobs;
        EXPECT_EQ(TreeDifferences(many.tree, one.tree), "") << what << ", -j " << jobs;
    }
}

std::function<std::string(const std::string&)> Fixed(const std::string& bytes) {
    return [bytes](const std::string&) { return bytes; };
}

std::string Many(int count, const std::string& prefix) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += prefix + std::to_string(i) + "\n";
    return s;
}

} // namespace

TEST(MxUnzipParallel, SameFilesMessagesAndStatusAsOneThread) {
    const mx::test::RealisticArchive realistic = mx::test::MakeRealisticArchive();
    std::vector<ZipEntrySpec> plenty;
    for (int i = 0; i < 24; ++i)
        plenty.push_back({.name = "f/" + std::to_string(i % 5) + "/n" + std::to_string(i) + ".txt",
                          .data = Many(i * 40, "line "),
                          .dosDateTime = 0x2B6A6A16u + static_cast<std::uint32_t>(i % 15) * 0x10000u,
                          .localDosDateTime = i % 4 == 0 ? std::optional<std::uint32_t>(0) : std::nullopt,
                          .externalAttr = i % 7 == 0 ? 0x21u : 0x20u});
    const std::string damaged = BuildZip({
                                             {.name = "good.txt", .data = "fine\n"},
                                             {.name = "moved.txt", .data = "m", .localSignature = 0x12345678},
                                             {.name = "odd.bin", .data = "o", .method = 99, .packed = "xyz"},
                                             {.name = "crc.txt", .data = "c", .crc = 1},
                                             {.name = "after.txt", .data = "after\n"},
                                         })
                                    .bytes;
    // Names that reach the same file or folder: the archive's order decides
    // which file stays and which entry fails.
    const std::string clashing = BuildZip({
                                              {.name = "same.txt", .data = "first"},
                                              {.name = "SAME.TXT", .data = "second"},
                                              {.name = "same.txt.", .data = "third"},
                                              {.name = "x", .data = "a file"},
                                              {.name = "x/y.txt", .data = "below a file"},
                                              {.name = "dir/", .data = "", .externalAttr = 0x10},
                                              {.name = "dir/in.txt", .data = "in"},
                                              {.name = "empty/", .data = "", .externalAttr = 0x10},
                                              {.name = "same.txt", .data = "fourth"},
                                          })
                                     .bytes;
    const std::string encrypted = BuildZip({
                                               {.name = "open.txt", .data = Many(50, "open ")},
                                               {.name = "locked.txt", .data = Many(50, "one "), .password = "one"},
                                               {.name = "other.txt", .data = Many(50, "two "), .password = "two"},
                                               {.name = "again.txt", .data = Many(50, "one "), .password = "one"},
                                           })
                                      .bytes;
    const std::map<std::string, std::string> existing = {{"f/1/n1.txt", "old"}, {"same.txt", "old"}, {"x", "old"}};
    struct Case {
        const char* what;
        std::string archive;
        RunSetup setup;
    } cases[] = {
        {"many files in folders", BuildZip(plenty).bytes, {}},
        {"many files, tested", BuildZip(plenty).bytes, {.mode = Mode::Test}},
        {"every method, right password", realistic.bytes, {.passwords = realistic.passwords}},
        {"every method, tested", realistic.bytes, {.mode = Mode::Test, .passwords = realistic.passwords}},
        {"every method, wrong password", realistic.bytes, {.passwords = {"wrong"}}},
        {"every method, no password", realistic.bytes, {}},
        {"passwords tried in turn", encrypted, {.passwords = {"two", "one"}}},
        {"passwords tried in turn, tested", encrypted, {.mode = Mode::Test, .passwords = {"one", "two"}}},
        {"damaged entries", damaged, {}},
        {"damaged entries, tested", damaged, {.mode = Mode::Test}},
        {"names that clash", clashing, {}},
        {"names that clash, never overwrite", clashing, {.overwrite = Overwrite::Never}},
        {"existing files, overwrite", BuildZip(plenty).bytes, {.existing = existing}},
        {"existing read-only files, overwrite",
         BuildZip(plenty).bytes,
         {.existing = existing, .existingReadOnly = true}},
        {"existing files, never overwrite",
         BuildZip(plenty).bytes,
         {.overwrite = Overwrite::Never, .existing = existing}},
        {"existing files, nobody to ask", clashing, {.overwrite = Overwrite::Ask, .existing = existing}},
        {"a selection", BuildZip(plenty).bytes, {.fileSpecs = {"f\\2\\*", "n1*"}}},
        {"one name without wildcards", BuildZip(plenty).bytes, {.fileSpecs = {"f\\3\\n8.txt"}}},
        {"not an archive", "no archive at all", {}},
        {"an empty archive", BuildZip({}).bytes, {}},
    };
    for (const Case& c : cases)
        ExpectSameOnAnyThreads(c.what, Fixed(c.archive), c.setup);
}

// Text that does not repeat itself within a deflate window, of about size bytes.
std::string Varied(std::size_t size, std::uint32_t seed) {
    std::string s;
    while (s.size() < size) {
        seed = seed * 1103515245u + 12345u;
        s += "row " + std::to_string(seed >> 8) + (seed % 3 == 0 ? " ok\n" : " ; ");
    }
    return s;
}

// Entries large enough to be written by a thread of their own, and stored ones
// between the sizes read along and those written by a thread of their own.
TEST(MxUnzipParallel, LargeEntriesWrittenBehindLeaveWhatOneThreadLeaves) {
    const std::string text = Varied(3 << 20, 1), binary = Varied(2 << 20, 2);
    const std::string archive =
        BuildZip({
                     {.name = "big.txt", .data = text, .method = 8, .packed = mx::test::DeflateFixed(text)},
                     {.name = "big.bin", .data = binary},
                     {.name = "small.txt", .data = "small\n"},
                     {.name = "mid.bin", .data = binary.substr(0, 40000)},
                     {.name = "midbad.bin", .data = binary.substr(0, 50000), .crc = 1},
                     {.name = "bad.txt", .data = text, .method = 8, .packed = mx::test::DeflateFixed(text), .crc = 1},
                     {.name = "cut.txt",
                      .data = text,
                      .method = 8,
                      .packed = mx::test::DeflateFixed(text).substr(0, 500000)},
                     {.name = "last.bin", .data = binary},
                 })
            .bytes;
    ExpectSameOnAnyThreads("large entries", Fixed(archive), {});
    ExpectSameOnAnyThreads("large entries, tested", Fixed(archive), {.mode = Mode::Test});
}

TEST(MxUnzipParallel, HostileArchivesLeaveWhatOneThreadLeaves) {
    for (const mx::test::HostileCase& c : mx::test::HostileCases()) {
        // The owner's answers of these runs are not mxunzip's.
        if (c.run.askPassword || c.run.skipAll) continue;
        ExpectSameOnAnyThreads(c.id, c.build, {.passwords = c.run.passwords});
        ExpectSameOnAnyThreads(c.id + ", tested", c.build, {.mode = Mode::Test, .passwords = c.run.passwords});
    }
}

TEST(MxUnzipParallel, AFailedWriteLeavesNothingOpenAndIsNeverReportedAsGood) {
    struct ClearedFaults {
        ~ClearedFaults() { mx::platform::ClearFaults(); }
    } cleared;
    std::vector<ZipEntrySpec> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back({.name = "w" + std::to_string(i) + ".txt", .data = Many(2000 + i, "x")});
    const std::string archive = BuildZip(entries).bytes;
    for (mx::platform::FaultOp op :
         {mx::platform::FaultOp::Create, mx::platform::FaultOp::Write, mx::platform::FaultOp::Close}) {
        // The first close is detection's, of the archive.
        const int skip = op == mx::platform::FaultOp::Close ? 1 : 0;
        for (int nth : {1 + skip, 5 + skip, 12 + skip}) {
            const int before = mx::platform::OpenFileCount();
            const RunResult r =
                RunWith(4, Fixed(archive), {}, [&] { mx::platform::PlanFault(op, nth, 112); }); // the disk is full
            mx::platform::ClearFaults();
            EXPECT_EQ(mx::platform::OpenFileCount(), before) << "fault " << static_cast<int>(op) << " at " << nth;
            EXPECT_EQ(r.status, kWriteFailed) << "fault " << static_cast<int>(op) << " at " << nth;
            EXPECT_NE(r.err.find(op == mx::platform::FaultOp::Create ? "cannot create or write the file"
                                                                     : mx::unzip::HostErrorText(112)),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.out.find("11 files extracted, 1 failed"), std::string::npos) << r.out;
        }
    }
    // A large entry's blocks are written by a thread of their own: a failure
    // there is told as the failure of a write of the worker's own.
    // Alone in its archive, so that the nth write is its own on any thread.
    const std::string large = BuildZip({{.name = "large.bin", .data = Varied(3 << 20, 3)}}).bytes;
    for (int nth : {1, 2}) {
        const int before = mx::platform::OpenFileCount();
        const auto fault = [&] { mx::platform::PlanFault(mx::platform::FaultOp::Write, nth, 112); };
        const RunResult one = RunWith(1, Fixed(large), {}, fault);
        mx::platform::ClearFaults();
        const RunResult many = RunWith(2, Fixed(large), {}, fault);
        mx::platform::ClearFaults();
        EXPECT_EQ(mx::platform::OpenFileCount(), before) << "write " << nth;
        EXPECT_EQ(many.status, kWriteFailed) << "write " << nth;
        EXPECT_NE(many.err.find(mx::unzip::HostErrorText(112)), std::string::npos) << many.err;
        EXPECT_EQ(many.status, one.status) << "write " << nth;
        EXPECT_EQ(many.out, one.out) << "write " << nth;
        EXPECT_EQ(many.err, one.err) << "write " << nth;
        EXPECT_NE(many.out.find("0 files extracted, 1 failed"), std::string::npos) << many.out;
    }
}
