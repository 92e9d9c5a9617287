// What the platform keeps of a file beyond Windows' attributes, for a program
// that lands files as their owners' systems described them: times to the
// nanosecond, Unix permissions exactly as given, links as given, folders
// stamped without following a link. Run natively and under Wine, where only
// the dates apply.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostFiles.h"
#include "platform/SystemErrors.h"
#include "tests/support/TempFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace mx::platform;
using mx::test::TempFolder;
namespace fs = std::filesystem;

namespace {

// The last-write time of a host path, in seconds since 1970 (UTC).
std::int64_t ModifiedSeconds(const std::string& hostPath) {
    const auto written = fs::last_write_time(fs::path(hostPath));
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch())
        .count();
}

} // namespace

TEST(HostFiles, TimesAreSetAsMomentsWhateverTheZone) {
    TempFolder dir;
    File f;
    ASSERT_EQ(f.Create(dir / "t.txt"), 0);
    ASSERT_EQ(f.SetUtcTimes(UtcTime{1577937906, 123456700}), 0);
    ASSERT_EQ(f.Close(), 0);
    EXPECT_EQ(ModifiedSeconds(dir.HostPath() + "/t.txt"), 1577937906);

    ASSERT_EQ(CreateFolder(dir / "sub"), 0);
    const UtcTime folderTime{1000000000, 0};
    ASSERT_EQ(StampFolder(dir / "sub", &folderTime, nullptr), 0);
    EXPECT_EQ(ModifiedSeconds(dir.HostPath() + "/sub"), 1000000000);
}

#ifndef _WIN32
TEST(HostFiles, PermissionsLinksAndFoldersOnLinux) {
    ASSERT_TRUE(HostKeepsUnixModes());
    ASSERT_TRUE(HostMakesLinks());
    TempFolder dir;
    const std::string host = dir.HostPath();
    auto mode = [](const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0xFFFFu;
    };
    // The permissions as given, whatever the umask would have made of them;
    // never more than the permission bits.
    const mode_t saved = umask(077);
    for (const unsigned given : {0751u, 0600u, 0444u, 04755u, 0u}) {
        File f;
        ASSERT_EQ(f.Create(dir / "p.sh"), 0);
        ASSERT_EQ(f.SetUnixPermissions(given), 0);
        ASSERT_EQ(f.Close(), 0);
        EXPECT_EQ(mode(host + "/p.sh"), given & 0777u) << std::oct << given;
        std::filesystem::permissions(host + "/p.sh", fs::perms::owner_all, fs::perm_options::add);
    }
    umask(saved);

    ASSERT_EQ(MakeLink("../outside/x", dir / "link"), 0);
    EXPECT_EQ(fs::read_symlink(host + "/link"), "../outside/x");
    EXPECT_EQ(MakeLink("y", dir / "link"), kErrorAlreadyExists) << "a name that is taken stays as it is";
    EXPECT_EQ(fs::read_symlink(host + "/link"), "../outside/x");
    ASSERT_EQ(DateLink(dir / "link", UtcTime{1000000000, 0}), 0);
    struct stat st {};
    ASSERT_EQ(lstat((host + "/link").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    // A folder is stamped itself; a link at its name is refused, and what it
    // points to keeps its date and mode.
    ASSERT_EQ(CreateFolder(dir / "sub"), 0);
    ASSERT_EQ(CreateFolder(dir / "elsewhere"), 0);
    ASSERT_EQ(MakeLink("elsewhere", dir / "via"), 0);
    const UtcTime when{1500000000, 5};
    const std::uint32_t readOnly = 0555;
    ASSERT_EQ(StampFolder(dir / "sub", &when, &readOnly), 0);
    EXPECT_EQ(mode(host + "/sub"), 0555u);
    ASSERT_EQ(lstat((host + "/sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 5);
    const unsigned before = mode(host + "/elsewhere");
    EXPECT_EQ(StampFolder(dir / "via", &when, &readOnly), kErrorAccessDenied);
    EXPECT_EQ(mode(host + "/elsewhere"), before);
    EXPECT_NE(ModifiedSeconds(host + "/elsewhere"), 1500000000);
}
#else
TEST(HostFiles, WindowsKeepsNeitherModesNorLinksForThisProgram) {
    EXPECT_FALSE(HostKeepsUnixModes());
    EXPECT_FALSE(HostMakesLinks());
    TempFolder dir;
    EXPECT_EQ(MakeLink("x", dir / "link"), kErrorNotSupported);
    EXPECT_FALSE(fs::exists(fs::path(dir.HostPath()) / "link"));
}
#endif
