// What stands in the target before a run cannot turn the run against the
// user: a link at an entry's name is replaced, never written through; a folder
// link on the way out of the target is refused; an entry that fails leaves
// the file that was there; and no temporary file outlives the run. Each case
// runs on one thread and on two.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "mxunzip/UnzipCommand.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::Stored;
using mx::zipbuilder::ZipEntrySpec;
namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files the run left under a temporary name, anywhere below root.
int TemporaryFiles(const fs::path& root) {
    int n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".mx", 0) == 0) ++n;
    return n;
}

struct Case {
    const char* what;
    std::vector<ZipEntrySpec> entries;
    // Lays out out/ (the target) and outside/ before the run; false when the
    // host cannot make what the case needs (links under Wine).
    std::function<bool(const fs::path& out, const fs::path& outside)> before;
    int status;
    const char* said; // in stderr, or "" for nothing
    // Checks what was left; the message says what is wrong.
    std::function<std::string(const fs::path& out, const fs::path& outside)> after;
};

std::string Expect(bool ok, const std::string& what) { return ok ? "" : what; }

bool Link(const fs::path& target, const fs::path& at) {
    std::error_code ec;
    fs::create_symlink(target, at, ec);
    return !ec;
}

} // namespace

TEST(MxUnzipTarget, ALinkOrAFileAtTheNameIsReplacedNeverWrittenThrough) {
    const Case cases[] = {
        {"a damaged entry over a good file",
         {{.name = "a.txt", .data = "bad", .crc = 1}},
         [](const fs::path& out, const fs::path&) {
             std::ofstream(out / "a.txt") << "good";
             return true;
         },
         2,
         "a.txt: File fails CRC check",
         [](const fs::path& out, const fs::path&) {
             return Expect(Contents(out / "a.txt") == "good", "the earlier file was changed");
         }},
        {"a link at the name to a file outside",
         {Stored("a.txt", "new")},
         [](const fs::path& out, const fs::path& outside) {
             std::ofstream(outside / "secret.txt") << "secret";
             return Link(outside / "secret.txt", out / "a.txt");
         },
         0,
         "",
         [](const fs::path& out, const fs::path& outside) {
             return Expect(Contents(outside / "secret.txt") == "secret", "the outside file was written") +
                    Expect(!fs::is_symlink(out / "a.txt") && Contents(out / "a.txt") == "new", "a.txt is not new");
         }},
        {"a dangling link at the name",
         {Stored("a.txt", "new")},
         [](const fs::path& out, const fs::path& outside) { return Link(outside / "created.txt", out / "a.txt"); },
         0,
         "",
         [](const fs::path& out, const fs::path& outside) {
             return Expect(!fs::exists(outside / "created.txt"), "a file was made outside") +
                    Expect(!fs::is_symlink(out / "a.txt") && Contents(out / "a.txt") == "new", "a.txt is not new");
         }},
        {"a hard link at the name",
         {Stored("a.txt", "new")},
         [](const fs::path& out, const fs::path& outside) {
             std::ofstream(outside / "shared.txt") << "shared";
             std::error_code ec;
             fs::create_hard_link(outside / "shared.txt", out / "a.txt", ec);
             return !ec;
         },
         0,
         "",
         [](const fs::path& out, const fs::path& outside) {
             return Expect(Contents(outside / "shared.txt") == "shared", "the other name's file was written") +
                    Expect(Contents(out / "a.txt") == "new", "a.txt is not new");
         }},
        {"a folder link on the way out of the target",
         {Stored("sub/evil.txt", "evil"), Stored("good.txt", "good")},
         [](const fs::path& out, const fs::path& outside) { return Link(outside, out / "sub"); },
         50,
         "evil.txt: A folder on the way is a link to elsewhere: not written",
         [](const fs::path& out, const fs::path& outside) {
             return Expect(!fs::exists(outside / "evil.txt"), "a file was written outside") +
                    Expect(Contents(out / "good.txt") == "good", "the next entry was not written");
         }},
    };
    for (const Case& c : cases) {
        for (int jobs : {1, 2}) {
            mx::test::TempFolder dir;
            const fs::path root = dir.HostPath(), out = root / "out", outside = root / "outside";
            fs::create_directories(out);
            fs::create_directories(outside);
            // The cases that need no link come first: they run everywhere.
            if (!c.before(out, outside)) GTEST_SKIP() << c.what << ": the host cannot make the links this needs";
            dir.WriteFile("a.zip", BuildZip(c.entries).bytes);
            Options options;
            options.overwrite = Overwrite::Always;
            options.archive = dir.HostPath() + "/a.zip";
            options.targetFolder = out.string();
            options.jobs = jobs;
            std::ostringstream o, e;
            Console console{o, e, nullptr};
            EXPECT_EQ(RunUnzipCommand(options, console), c.status) << c.what << " -j " << jobs << ": " << e.str();
            if (*c.said) {
                EXPECT_NE(e.str().find(c.said), std::string::npos) << c.what << " -j " << jobs << ": " << e.str();
            }
            EXPECT_EQ(c.after(out, outside), "") << c.what << " -j " << jobs;
            EXPECT_EQ(TemporaryFiles(root), 0) << c.what << " -j " << jobs;
        }
    }
}
