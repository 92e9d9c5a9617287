// How Windows paths reach the Linux file system. On Windows the mapping is the
// identity and these cases do not apply.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <filesystem>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostPaths.h"
#include "tests/support/TempFolder.h"

using namespace mx::platform;

TEST(HostPaths, DriveZIsTheRootAndOtherDrivesAreMapped) {
    EXPECT_EQ(ToHostPath("Z:\\"), "/");
    EXPECT_EQ(ToHostPath("Z:\\tmp"), "/tmp");
    EXPECT_EQ(ToHostPath("z:/tmp"), "/tmp");
    EXPECT_EQ(ToHostPath("Q:\\x"), "") << "an unmapped drive has no host path";
    MapDrive('q', "/srv/q");
    EXPECT_EQ(ToHostPath("Q:\\a\\b.txt"), "/srv/q/a/b.txt");
    EXPECT_EQ(FromHostPath("/srv/q/a"), "Q:\\a");
    EXPECT_EQ(FromHostPath("/srv/qq"), "Z:\\srv\\qq");
    MapDrive('Q', "");
    EXPECT_EQ(ToHostPath("Q:\\x"), "");
    EXPECT_EQ(FromHostPath("/"), "Z:\\");
}

TEST(HostPaths, DotsAndRepeatedSeparatorsResolveAsOnWindows) {
    EXPECT_EQ(ToHostPath("Z:\\tmp\\.\\a\\..\\b"), "/tmp/b");
    EXPECT_EQ(ToHostPath("Z:\\..\\..\\tmp"), "/tmp") << "never above the drive's root";
    EXPECT_EQ(ToHostPath("Z:\\\\tmp\\\\x"), "/tmp/x");
}

TEST(HostPaths, NamesAreFoundWithoutRegardToCase) {
    mx::test::TempFolder dir;
    dir.WriteFile("Sub\\ReadMe.TXT", "x");
    EXPECT_TRUE(FindFirstExists(dir / "SUB\\readme.txt"));
    EXPECT_EQ(ToHostPath(dir / "sub\\README.txt"), dir.HostPath() + "/Sub/ReadMe.TXT");
    // A name that does not exist keeps its own spelling below the found folder.
    EXPECT_EQ(ToHostPath(dir / "sub\\New.txt"), dir.HostPath() + "/Sub/New.txt");
}
#endif

#ifndef _WIN32
#include <chrono>
#include <thread>

TEST(HostPaths, NamesMadeByOthersAreFoundAfterOursWereCached) {
    mx::test::TempFolder dir;
    mx::platform::File f;
    ASSERT_EQ(f.Create(dir / "Ours.txt"), 0);
    f.Close();
    EXPECT_TRUE(FindFirstExists(dir / "OURS.TXT"));
    EXPECT_FALSE(FindFirstExists(dir / "THEIRS.TXT"));          // the folder's listing is now known
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // past the file system's clock step
    dir.WriteFile("Theirs.txt", "written by another program");
    EXPECT_TRUE(FindFirstExists(dir / "THEIRS.TXT"));
    EXPECT_EQ(RemoveFile(dir / "OURS.txt"), 0);
    EXPECT_FALSE(FindFirstExists(dir / "ours.txt"));
}
#endif
