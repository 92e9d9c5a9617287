// Shell links, the program's own resources and file name, and (on Linux) the
// journal the stand-ins keep of every change they make.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "tests/support/TempFolder.h"

#ifndef _WIN32
#include "platform/posix/Standins.h"
#endif

using namespace mx::platform;
using mx::test::TempFolder;

namespace {

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        posix::ResetStandins();
#endif
        InitializeCom();
    }
    void TearDown() override {
        UninitializeCom();
#ifndef _WIN32
        posix::ResetStandins();
#endif
    }
};

#ifdef _WIN32
std::string Upper(std::string text) {
    // Each char is cast to unsigned char first, since std::toupper takes only values an unsigned
    // char can hold, or EOF.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
#endif

} // namespace

TEST_F(Shell, WritesALinkWithItsTargetArgumentsAndFolder) {
    TempFolder dir;
    ShellLinkResult result = WriteShellLink("C:\\Merovex\\mx.exe", "/s", "C:\\Merovex", dir / "Merovex.lnk");
    EXPECT_EQ(result.failure, ShellLinkResult::None);
    const std::string link = dir.ReadFile("Merovex.lnk");
#ifdef _WIN32
    // A shell link starts with its header size, 0x4C, and the link class.
    ASSERT_GE(link.size(), 20u);
    EXPECT_EQ(link.substr(0, 4), std::string("L\0\0\0", 4));
    EXPECT_EQ(link.substr(4, 4), std::string("\x01\x14\x02\x00", 4));
#else
    EXPECT_EQ(link, "target=C:\\Merovex\\mx.exe\narguments=/s\nworking=C:\\Merovex\n");
#endif
}

// The result reports no failure even though nothing is written, and the missing folders are not
// created, so a caller cannot tell the link was skipped.
TEST_F(Shell, ALinkIntoAMissingFolderIsSkippedWithoutAWord) {
    TempFolder dir;
    ShellLinkResult result = WriteShellLink("C:\\Merovex\\mx.exe", "", "C:\\Merovex", dir / "No\\Such\\Merovex.lnk");
    EXPECT_EQ(result.failure, ShellLinkResult::None);
    EXPECT_FALSE(FindFirstExists(dir / "No"));
}

// A missing resource returns false and leaves bytes as it was.
TEST_F(Shell, AMissingResourceIsNoError) {
    std::string bytes = "untouched";
    EXPECT_FALSE(ReadModuleResource("MX_NO_SUCH_RESOURCE", bytes));
    EXPECT_EQ(bytes, "untouched");
}

TEST_F(Shell, KnowsTheProgramsOwnFileName) {
    const std::string name = ModuleFileName();
    ASSERT_GE(name.size(), 4u);
    EXPECT_EQ(name[1], ':') << name;
#ifdef _WIN32
    // The name is upper-cased before comparing, because the file name's case is not fixed. If
    // there were no backslash, npos + 1 wraps to 0 and the whole name would be compared.
    EXPECT_EQ(Upper(name.substr(name.find_last_of('\\') + 1)), "MX_UNIT_TESTS.EXE");
#else
    EXPECT_EQ(name, "C:\\dist\\mx_setup.exe");
    posix::SetModuleFileName("D:\\setup\\MX_SETUP.EXE");
    EXPECT_EQ(ModuleFileName(), "D:\\setup\\MX_SETUP.EXE");
#endif
}

#ifndef _WIN32
// FailShellLinks plans a failure kind with its code. Each planned failure is returned in the
// result, and no file is left. Planning None with code 0 lets the next link be written.
TEST_F(Shell, PlannedLinkFailuresAreReportedAndWriteNothing) {
    TempFolder dir;
    const std::int32_t classNotRegistered = static_cast<std::int32_t>(0x80040154u);
    const std::int32_t noInterface = static_cast<std::int32_t>(0x80004002u);
    for (auto [failure, code] : {std::pair{ShellLinkResult::CreateFailed, classNotRegistered},
                                 std::pair{ShellLinkResult::NoInterface, noInterface}}) {
        posix::FailShellLinks(failure, code);
        ShellLinkResult result = WriteShellLink("C:\\x\\mx.exe", "", "C:\\x", dir / "Merovex.lnk");
        EXPECT_EQ(result.failure, failure);
        EXPECT_EQ(result.code, code);
        EXPECT_FALSE(FindFirstExists(dir / "Merovex.lnk"));
    }
    posix::FailShellLinks(ShellLinkResult::None, 0);
    EXPECT_EQ(WriteShellLink("C:\\x\\mx.exe", "", "C:\\x", dir / "Merovex.lnk").failure, ShellLinkResult::None);
    EXPECT_TRUE(FindFirstExists(dir / "Merovex.lnk"));
}

TEST_F(Shell, ResourcesAreFoundByNameWithoutRegardToCase) {
    // Resource names are matched without case, and ResetStandins removes resources that were set.
    posix::SetModuleResource("Data", std::string("PK\x03\x04\x00", 5));
    std::string bytes;
    ASSERT_TRUE(ReadModuleResource("DATA", bytes));
    EXPECT_EQ(bytes, std::string("PK\x03\x04\x00", 5));
    posix::ResetStandins();
    EXPECT_FALSE(ReadModuleResource("DATA", bytes));
}

TEST(Standins, ResetRestoresTheWindowsFolderAndVersion) {
    posix::SetWindowsFolder("D:\\WINNT");
    // The fields are given in the order platformId, major, minor, as the checks on platformId and
    // minor show.
    posix::SetOsVersion({1, 4, 10});
    EXPECT_EQ(WindowsFolder(), "D:\\WINNT");
    EXPECT_EQ(GetOsVersion().platformId, 1u);
    EXPECT_EQ(GetOsVersion().minor, 10u);
    posix::ResetStandins();
    // The reset brings back the defaults: "C:\\windows" and version 2, 6, 1.
    EXPECT_EQ(WindowsFolder(), "C:\\windows");
    const OsVersion version = GetOsVersion();
    EXPECT_EQ(std::vector<std::uint32_t>({version.platformId, version.major, version.minor}),
              std::vector<std::uint32_t>({2, 6, 1}));
}

TEST(Standins, TheJournalHoldsEveryChangeInOrderAndNothingThatFailed) {
    posix::ResetStandins();
    TempFolder dir;
    // Here the Windows folder has no trailing separator, so the ini entry shows "windows\\mx.ini".
    posix::SetWindowsFolder(dir.Path() + "windows");
    ASSERT_EQ(CreateFolder(dir / "windows"), 0);
    posix::DenyRegistryWrites(RegRoot::LocalMachine, true);

    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::CurrentUser, "Software\\Merovex"), 0);
    ASSERT_EQ(key.SetString("Install_Path", "C:\\x"), 0);
    RegKey denied;
    EXPECT_NE(denied.Create(RegRoot::LocalMachine, "Software\\Merovex"), 0);
    ASSERT_TRUE(WriteProfileString("mx.ini", "MainForm", "Path", "C:\\x"));
    WriteShellLink("C:\\x\\mx.exe", "", "C:\\x", dir / "Merovex.lnk");
    WriteShellLink("C:\\x\\mx.exe", "", "C:\\x", dir / "missing\\Merovex.lnk");
    ShellOpen(0, "mx.exe", "", "C:\\x", 5);
    PlaySoundAsync("C:\\dist\\Music.wav");
    ShellOpen(0, "readme.txt", "-q", "", 1);

    // The denied LocalMachine Create and the link into a missing folder leave no entries.
    // ShellOpen is logged as "launch", the file, the arguments in brackets, "in" with the folder,
    // and "show" with the number. An empty folder leaves two spaces.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{
                                 "reg create HKCU\\Software\\Merovex",
                                 "reg set HKCU\\Software\\Merovex Install_Path=C:\\x",
                                 "ini " + dir.Path() + "windows\\mx.ini [MainForm] Path=C:\\x",
                                 "link " + dir.Path() + "Merovex.lnk -> C:\\x\\mx.exe () in C:\\x",
                                 "launch mx.exe () in C:\\x show 5",
                                 "sound C:\\dist\\Music.wav",
                                 "launch readme.txt (-q) in  show 1",
                             }));
    EXPECT_TRUE(TakeJournal().empty()) << "taking the journal empties it";
    posix::ResetStandins();
}
#endif
