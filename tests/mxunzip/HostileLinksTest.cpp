// Link entries that try to turn a run against the user, through mxunzip as
// the program runs it on Linux: a link aimed outside the target (absolute, or
// climbing out from its own folder, or climbing after a name that may itself
// be a link), entries written through a link an earlier entry made, a link
// whose target no link can say. Each row states what is told, the status and
// what stands below the target; nothing may appear or change outside it, on
// one thread or several. (The component writes link entries as the files
// Windows would: tests/support/HostileArchives' link rows.)
#include <gtest/gtest.h>

#ifndef _WIN32
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "mxunzip/UnzipCommand.h"
#include "platform/Faults.h"
#include "platform/HostPaths.h"
#include "platform/SystemErrors.h"
#include "tests/support/ProgramNames.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using namespace mx::zipbuilder;
namespace fs = std::filesystem;

namespace {

// No fault planned by a row outlives it, whatever the row's checks did.
struct FaultsCleared {
    ~FaultsCleared() { mx::platform::ClearFaults(); }
};

ZipEntrySpec LinkOf(const std::string& name, const std::string& target) { return UnixEntry(name, target, 0120777); }
ZipEntrySpec FileOf(const std::string& name, const std::string& data) { return UnixEntry(name, data, 0100644); }
ZipEntrySpec FolderOf(const std::string& name) {
    ZipEntrySpec e = UnixEntry(name, "", 040755);
    e.externalAttr |= 0x10;
    return e;
}

// Everything below a folder: "name" -> "file:TEXT", "link:TARGET" or "folder".
std::map<std::string, std::string> TreeBelow(const fs::path& root) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().lexically_relative(root).generic_string();
        if (it->is_symlink())
            tree[name] = "link:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[name] = "folder";
        else {
            std::ifstream in(it->path(), std::ios::binary);
            tree[name] = "file:" + std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

struct HostileLink {
    const char* id;
    std::vector<ZipEntrySpec> entries;
    int status;
    std::vector<std::string> said;             // each in stderr
    std::map<std::string, std::string> target; // the whole tree below the target afterwards
    bool linksAsFiles = false;
    std::function<void()> before = {}; // plans faults, just before the run
    bool oneThread = false;            // the row needs the entries on one worker, in order
};

} // namespace

TEST(MxUnzipHostileLinks, NoLinkEntryReachesOutsideTheTarget) {
    const std::string longTarget(5000, 'x');
    const HostileLink rows[] = {
        {"a link out, then a file through it",
         {LinkOf("up", "../outside"), FileOf("up/evil.txt", "evil")},
         kWriteFailed,
         {"up: A link that leads out of the target folder: not made"},
         {{"up", "folder"}, {"up/evil.txt", "file:evil"}}},
        {"the same, the link written as a file",
         {LinkOf("up", "../outside"), FileOf("up/evil.txt", "evil")},
         kWriteFailed,
         {"up/evil.txt: cannot create or write the file"},
         {{"up", "file:../outside"}},
         true},
        {"a link inside, then a file and a folder through it",
         {FileOf("sub/a.txt", "a"), LinkOf("in", "sub"), FileOf("in/b.txt", "b"), FolderOf("in/made/")},
         kWriteFailed,
         {"in/b.txt: A folder on the way is a link to elsewhere: not written",
          "in/made: A folder on the way is a link to elsewhere"},
         {{"sub", "folder"}, {"sub/a.txt", "file:a"}, {"in", "link:sub"}}},
        {"an absolute link",
         {LinkOf("abs", "/etc/passwd"), FileOf("x", "x")},
         kWriteFailed,
         {"abs: A link to an absolute path: not made"},
         {{"x", "file:x"}}},
        {"links climbing out from their folder, or after a name",
         {LinkOf("sub/esc", "../../x"), LinkOf("sub/ok", "../x"), LinkOf("here", "."), LinkOf("via", "here/../x"),
          LinkOf("dotdot", "a/../../b")},
         kWriteFailed,
         {"sub/esc: A link that leads", "via: A link that leads", "dotdot: A link that leads"},
         {{"sub", "folder"}, {"sub/ok", "link:../x"}, {"here", "link:."}}},
        {"links no link can say",
         {LinkOf("empty", ""), LinkOf("long", longTarget), FileOf("after", "a")},
         kWriteFailed,
         {"empty: A link whose target is empty, too long or holds a NUL", "long: A link whose target is empty"},
         {{"after", "file:a"}}},
        {"a file of the same name replaces a link, never writes through it",
         {FileOf("target.txt", "kept"), LinkOf("x", "target.txt"), FileOf("x", "new")},
         kAllWell,
         {},
         {{"target.txt", "file:kept"}, {"x", "file:new"}}},
        {"a link over a folder an earlier entry made is refused",
         {FileOf("d/f", "f"), LinkOf("d", "elsewhere")},
         kWriteFailed,
         {"d: cannot create or write the file: File exists"},
         {{"d", "folder"}, {"d/f", "file:f"}}},
        {"names that climb lose their climbing before any link is judged",
         {LinkOf("../../l", "x"), LinkOf("a/../../m", "../x"), LinkOf("../n", "../x")},
         kWriteFailed,
         {"n: A link that leads"},
         {{"l", "link:x"}, {"a", "folder"}, {"a/m", "link:../x"}}},
        // The first file of "a/" fails before its folder is made (its create
        // is the third: the one before it needed two, the first finding no
        // folder); a link then takes the name "a", and the next file into
        // "a/" finds it. (Benches that found "a" free before the link was made
        // look again: tests/archive/LinkEntriesTest.)
        {"a folder found free before a link was made there",
         {FileOf("sub/s", "s"), FileOf("a/x.txt", "x"), LinkOf("a", "sub"), FileOf("a/y.txt", "y")},
         kWriteFailed,
         {"a/x.txt: cannot create or write the file",
          "a/y.txt: A folder on the way is a link to elsewhere: not written"},
         {{"sub", "folder"}, {"sub/s", "file:s"}, {"a", "link:sub"}},
         false,
         [] { mx::platform::PlanFault(mx::platform::FaultOp::Create, 3, mx::platform::kErrorAccessDenied); },
         true},
    };
    mx::test::ProgramNames names;
    FaultsCleared cleared;
    for (const HostileLink& row : rows) {
        for (int jobs : {1, 2, 4}) {
            if (row.oneThread && jobs != 1) continue;
            mx::test::TempFolder dir;
            const fs::path root = dir.HostPath();
            fs::create_directories(root / "outside");
            std::ofstream(root / "outside" / "x") << "outside";
            fs::create_directories(root / "a" / "b");
            dir.WriteFile("a\\b\\hostile.zip", BuildZip(row.entries).bytes);
            const auto outsideBefore = TreeBelow(root);
            Options options;
            options.overwrite = Overwrite::Always;
            options.archive = (root / "a" / "b" / "hostile.zip").string();
            options.targetFolder = (root / "a" / "b" / "out").string();
            options.jobs = jobs;
            options.linksAsFiles = row.linksAsFiles;
            std::ostringstream out, err;
            Console console{out, err, nullptr};
            if (row.before) row.before();
            EXPECT_EQ(RunUnzipCommand(options, console), row.status) << row.id << " -j " << jobs << "\n" << err.str();
            mx::platform::ClearFaults();
            for (const std::string& said : row.said)
                EXPECT_NE(err.str().find(said), std::string::npos) << row.id << ": " << said << "\n" << err.str();
            EXPECT_EQ(TreeBelow(root / "a" / "b" / "out"), row.target) << row.id << " -j " << jobs << "\n" << err.str();
            // Outside the target, everything is as it was.
            auto outsideAfter = TreeBelow(root);
            for (auto it = outsideAfter.begin(); it != outsideAfter.end();)
                it = it->first.rfind("a/b/out", 0) == 0 ? outsideAfter.erase(it) : std::next(it);
            auto expectedOutside = outsideBefore;
            EXPECT_EQ(outsideAfter, expectedOutside) << row.id << " -j " << jobs;
        }
    }
}
#endif
