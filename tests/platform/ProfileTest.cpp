// Private-profile writing. The expected bytes are what Wine's writer leaves, so
// the same table holds the Windows back end (under Wine) and the Linux one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/HostPaths.h"
#include "platform/Journal.h"
#include "platform/Profile.h"
#include "platform/SystemInfo.h"
#include "tests/support/TempFolder.h"

#ifndef _WIN32
#include "platform/posix/Standins.h"
#endif

using namespace mx::platform;
using mx::test::TempFolder;

namespace {

class Profile : public ::testing::Test {
protected:
#ifndef _WIN32
    void SetUp() override { posix::ResetStandins(); }
    void TearDown() override { posix::ResetStandins(); }
#endif
};

struct Edit {
    const char* what;
    // An empty string is a different case from no value: it writes an existing empty file first.
    std::optional<std::string> before; // none: no file yet
    std::string section, key, value;
    std::string after;
};

} // namespace

TEST_F(Profile, WritesEntriesAsTheSystemDoes) {
    const std::vector<Edit> edits{
        {"a missing file is created", std::nullopt, "Main", "Path", "C:\\x", "[Main]\r\nPath=C:\\x\r\n"},
        {"an empty file", "", "Main", "A", "1", "[Main]\r\nA=1\r\n"},
        {"a new key goes to the end of its section", "[Main]\r\nPath=C:\\x\r\n", "Main", "Other", "1",
         "[Main]\r\nPath=C:\\x\r\nOther=1\r\n"},
        {"a new section goes to the end", "[Main]\r\nPath=C:\\x\r\n", "Second", "A", "b",
         "[Main]\r\nPath=C:\\x\r\n[Second]\r\nA=b\r\n"},
        {"a value is replaced, names matched without case", "[Main]\r\nPath=C:\\x\r\nOther=1\r\n[Second]\r\nA=b\r\n",
         "main", "PATH", "D:\\y", "[Main]\r\nPath=D:\\y\r\nOther=1\r\n[Second]\r\nA=b\r\n"},
        {"comments stay, blanks go, line ends become CRLF",
         "; comment\n[Main]\n  Path = old value  \n\nX=1\n\n[Other]\nk=v\n", "MAIN", "path", "new",
         "; comment\r\n[Main]\r\nPath=new\r\nX=1\r\n[Other]\r\nk=v\r\n"},
        {"a key added before the next section", "[Main]\nPath=old\n\n[Other]\nk=v\n\n", "Main", "New", "n",
         "[Main]\r\nPath=old\r\nNew=n\r\n[Other]\r\nk=v\r\n"},
        {"no line end at the end of the file", "[Main]\nPath=old", "Main", "Q", "q", "[Main]\r\nPath=old\r\nQ=q\r\n"},
        {"entries above the first section and a spaced section name", "top=1\n[ Main ]\nPath=old\n", "Main", "Path",
         "v", "top=1\r\n[Main]\r\nPath=v\r\n"},
        {"a line without \"=\" names a key", "[Main]\nPath\nPath=1\n;Path=2\n", "Main", "Path", "v",
         "[Main]\r\nPath=v\r\nPath=1\r\n;Path=2\r\n"},
        {"the first of two equal sections", "[Main]\r\nA=1\r\n[Main]\r\nB=2\r\n", "Main", "B", "v",
         "[Main]\r\nA=1\r\nB=v\r\n[Main]\r\nB=2\r\n"},
    };
    // Each row gets a fresh TempFolder, so the file starts exactly as before describes.
    for (const auto& edit : edits) {
        TempFolder dir;
        if (edit.before) dir.WriteFile("mx.ini", *edit.before);
        EXPECT_TRUE(WriteProfileString(dir / "mx.ini", edit.section, edit.key, edit.value)) << edit.what;
        EXPECT_EQ(dir.ReadFile("mx.ini"), edit.after) << edit.what;
    }
}

// File, section and key names are matched without case. The fourth write reaches the same file and
// replaces Path in place, keeping the spelling it was first written with: "[MainForm]" and "Path".
TEST_F(Profile, SuccessiveWritesBuildOneFile) {
    TempFolder dir;
    const std::string file = dir / "Settings.ini";
    EXPECT_TRUE(WriteProfileString(file, "MainForm", "Path", "C:\\Merovex"));
    EXPECT_TRUE(WriteProfileString(file, "MainForm", "Left", "10"));
    EXPECT_TRUE(WriteProfileString(file, "Viewer", "Font", "Courier"));
    EXPECT_TRUE(WriteProfileString(dir / "SETTINGS.INI", "mainform", "PATH", "D:\\Merovex"));
    EXPECT_EQ(dir.ReadFile("Settings.ini"),
              "[MainForm]\r\nPath=D:\\Merovex\r\nLeft=10\r\n[Viewer]\r\nFont=Courier\r\n");
}

TEST_F(Profile, ABareNameLandsInTheWindowsFolder) {
#ifndef _WIN32
    TempFolder windows;
    // Path() ends in a separator, as the journal lines below show, so its last character is cut
    // before WindowsFolder() is joined with "\\" on the next lines.
    posix::SetWindowsFolder(windows.Path().substr(0, windows.Path().size() - 1));
#endif
    const std::string name = "MxPlatformTest.ini";
    const std::string path = WindowsFolder() + "\\" + name;
    // This removes anything left from an earlier run. The result is ignored because usually there
    // is no such file.
    RemoveFile(path);
    ASSERT_TRUE(WriteProfileString(name, "MainForm", "Path", "C:\\x"));
    EXPECT_EQ(TempFolder::ReadWholeFile(path), "[MainForm]\r\nPath=C:\\x\r\n");
    EXPECT_EQ(RemoveFile(path), 0);
}

// A missing folder on the way makes the write fail without creating that folder. A folder bearing
// the file's name also makes it fail.
TEST_F(Profile, AFileThatCannotBeWrittenIsReportedAndNothingIsMade) {
    TempFolder dir;
    EXPECT_FALSE(WriteProfileString(dir / "missing\\mx.ini", "Main", "Path", "C:\\x"));
    EXPECT_FALSE(FindFirstExists(dir / "missing"));
    ASSERT_EQ(CreateFolder(dir / "folder.ini"), 0);
    EXPECT_FALSE(WriteProfileString(dir / "folder.ini", "Main", "Path", "C:\\x")) << "a folder of that name";
}

#ifndef _WIN32
// A planned failure leaves the old bytes in place. A path on unmapped drive Q fails, and so does a
// bare name once the Windows folder sits on that drive. None of the failed writes reaches the
// journal.
TEST_F(Profile, PlannedFailuresAndUnmappedDrivesWriteNothing) {
    TempFolder dir;
    dir.WriteFile("mx.ini", "[Main]\r\nPath=old\r\n");
    posix::FailProfileWrites(true);
    EXPECT_FALSE(WriteProfileString(dir / "mx.ini", "Main", "Path", "new"));
    EXPECT_EQ(dir.ReadFile("mx.ini"), "[Main]\r\nPath=old\r\n");
    posix::FailProfileWrites(false);
    ASSERT_FALSE(DriveMapped('Q'));
    EXPECT_FALSE(WriteProfileString("Q:\\mx.ini", "Main", "Path", "new"));
    posix::SetWindowsFolder("Q:\\windows");
    EXPECT_FALSE(WriteProfileString("mx.ini", "Main", "Path", "new"));
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(Profile, EachWrittenEntryIsJournalledWithItsFile) {
    TempFolder dir;
    // Here the Windows folder is dir.Path() itself, separator included, so each journal entry
    // reads "ini", the full file name, "[section]" and key=value. An empty value leaves nothing
    // after "=".
    posix::SetWindowsFolder(dir.Path());
    ASSERT_TRUE(WriteProfileString("mx.ini", "MainForm", "Path", "C:\\x"));
    ASSERT_TRUE(WriteProfileString(dir / "Other.ini", "A", "B", ""));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{
                                 "ini " + dir.Path() + "mx.ini [MainForm] Path=C:\\x",
                                 "ini " + dir.Path() + "Other.ini [A] B=",
                             }));
}
#endif
