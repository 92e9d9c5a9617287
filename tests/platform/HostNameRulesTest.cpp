// One name as it lands on the host once a program names files as its host
// allows: on Linux every character, carried through the program's (Windows)
// paths by stand-ins that never move a path; on Windows what the file system
// refuses made "_". Run natively and under Wine, each host its own rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostNames.h"
#include "platform/HostPaths.h"
#include "tests/support/TempFolder.h"

using namespace mx::platform;
namespace fs = std::filesystem;

namespace {

struct HostNames {
    HostNames() { UseHostNames(true); }
    ~HostNames() { UseHostNames(false); }
};

} // namespace

#ifndef _WIN32
TEST(HostNameRules, LinuxNamesKeepEveryCharacterThroughTheProgramsPaths) {
    HostNames on;
    mx::test::TempFolder dir;
    const char* const names[] = {"12:30 meeting.txt", "a\\b.txt", "trail.", "trail ",         "...", ". .", "ctl\x01x",
                                 "q?*<>|\".txt",      "C:",       "\\",     "\xE4\xB8\xAD:.", ":."};
    for (const std::string name : names) {
        const std::string component = HostNameComponent(name);
        // Nothing the program's paths read is left in it.
        EXPECT_EQ(component.find_first_of(":\\/"), std::string::npos) << name;
        EXPECT_TRUE(component.back() != '.' && component.back() != ' ') << name;
        const std::string path = dir.Path() + "sub\\" + component;
        EXPECT_EQ(ToHostPath(path), dir.HostPath() + "/sub/" + name);
        EXPECT_EQ(FromHostPath(dir.HostPath() + "/sub/" + name), path) << name;
        EXPECT_EQ(HostFormOf("sub\\" + component), "sub/" + name);
        // And the file system is reached by it.
        ASSERT_TRUE(CreateFolder(dir.Path() + "sub") == 0 || FolderExists(dir.Path() + "sub"));
        File f;
        ASSERT_EQ(f.Create(path), 0) << name;
        ASSERT_EQ(f.Close(), 0);
        EXPECT_TRUE(fs::is_regular_file(fs::path(dir.HostPath()) / "sub" / name)) << name;
        EXPECT_TRUE(FindFirstExists(path)) << name;
    }
    EXPECT_EQ(HostNameComponent(".."), "..") << "no name of its own: the caller leaves it out";
    EXPECT_TRUE(HostNamesHoldBackslash());
}

TEST(HostNameRules, AStandInNeverMovesAPath) {
    HostNames on;
    // U+F02E stands for a dot: a name of stand-ins alone must not become "." or "..".
    const std::string dotStandIn = "\xEF\x80\xAE";
    EXPECT_EQ(ToHostPath("Z:\\tmp\\" + dotStandIn + dotStandIn + "\\x"), "/tmp/" + dotStandIn + dotStandIn + "/x");
    EXPECT_EQ(ToHostPath("Z:\\tmp\\." + dotStandIn + "\\x"), "/tmp/." + dotStandIn + "/x");
    EXPECT_EQ(ToHostPath("Z:\\tmp\\" + dotStandIn + "\\x"), "/tmp/" + dotStandIn + "/x");
    EXPECT_EQ(ToHostPath("Z:\\tmp\\a" + dotStandIn + "\\x"), "/tmp/a./x");
    // Nor can one stand for a separator or a NUL.
    EXPECT_EQ(ToHostPath("Z:\\tmp\\a\xEF\x80\xAF"
                         "b"),
              "/tmp/a\xEF\x80\xAF"
              "b");
    EXPECT_EQ(ToHostPath("Z:\\tmp\\a\xEF\x80\x80"
                         "b"),
              "/tmp/a\xEF\x80\x80"
              "b");
}

TEST(HostNameRules, WithoutHostNamesPathsAreWindowsAsUnderWine) {
    ASSERT_FALSE(HostNamesOn());
    EXPECT_EQ(ToHostPath("Z:\\tmp\\trail."), "/tmp/trail");
    EXPECT_EQ(ToHostPath("Z:\\tmp\\a\xEF\x80\xBA"
                         "b"),
              "/tmp/a\xEF\x80\xBA"
              "b")
        << "Wine writes the stand-in as it is";
    EXPECT_EQ(FromHostPath("/tmp/a\\b"), "Z:\\tmp\\a\\b");
}
#else
TEST(HostNameRules, WindowsNamesLoseWhatTheFileSystemRefuses) {
    HostNames on;
    const struct {
        std::string name, landed;
    } cases[] = {
        {"12:30 meeting.txt", "12_30 meeting.txt"},
        {"q?*<>|\".txt", "q______.txt"},
        {"ctl\x01x\x1F.txt", "ctl_x_.txt"},
        {"trail. .", "trail"},
        {"...", ""},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"\xE4\xB8\xAD\xE6\x96\x87.txt", "\xE4\xB8\xAD\xE6\x96\x87.txt"},
    };
    mx::test::TempFolder dir;
    for (const auto& c : cases) {
        EXPECT_EQ(HostNameComponent(c.name), c.landed) << c.name;
        if (c.landed.empty()) continue;
        File f;
        ASSERT_EQ(f.Create(dir.Path() + c.landed), 0) << c.landed;
        ASSERT_EQ(f.Close(), 0);
        EXPECT_TRUE(FindFirstExists(dir.Path() + c.landed)) << c.landed;
    }
    EXPECT_FALSE(HostNamesHoldBackslash());
}
#endif
