// The operating-system seam, run natively and under Wine so both back ends are
// held to the same behaviour.
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/Faults.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"
#include "platform/SystemInfo.h"
#include "tests/support/TempFolder.h"

using namespace mx::platform;
using mx::test::TempFolder;

TEST(PlatformFile, WritesSeeksReadsAndSizes) {
    TempFolder dir;
    File f;
    ASSERT_EQ(f.Create(dir / "a.bin"), 0);
    std::size_t n = 0;
    ASSERT_EQ(f.Write("hello, world", 12, n), 0);
    EXPECT_EQ(n, 12u);
    std::int64_t size = 0;
    ASSERT_EQ(f.Size(size), 0);
    EXPECT_EQ(size, 12);
    ASSERT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Close(), 0) << "closing twice is harmless";

    // The same File object is reused after Close. Seek(7) skips "hello, ", which leaves 5 of the
    // 12 bytes, so asking for 16 returns n = 5.
    ASSERT_EQ(f.OpenRead(dir / "a.bin"), 0);
    char buf[16] = {};
    ASSERT_EQ(f.Seek(7), 0);
    ASSERT_EQ(f.Read(buf, sizeof buf, n), 0);
    EXPECT_EQ(std::string(buf, n), "world") << "a short read at the end is no error";
    // At the end a Read still returns 0 with n = 0, so end of file shows as a zero count and not
    // as an error code.
    ASSERT_EQ(f.Read(buf, sizeof buf, n), 0);
    EXPECT_EQ(n, 0u);
}

// Even on the Linux back end, failures come back as Windows error numbers. A missing file in an
// existing folder gives file-not-found, and a missing folder on the way gives path-not-found,
// whether opening or creating.
TEST(PlatformFile, ReportsWindowsErrorCodes) {
    TempFolder dir;
    File f;
    EXPECT_EQ(f.OpenRead(dir / "missing.bin"), kErrorFileNotFound);
    EXPECT_EQ(f.OpenRead(dir / "no\\such\\folder.bin"), kErrorPathNotFound);
    EXPECT_EQ(f.Create(dir / "no\\such\\folder.bin"), kErrorPathNotFound);
    std::size_t n = 0;
    char c = 0;
    // The failed opens leave the File without a handle, so Read and Seek answer invalid-handle.
    EXPECT_EQ(f.Read(&c, 1, n), kErrorInvalidHandle);
    EXPECT_EQ(f.Seek(0), kErrorInvalidHandle);
}

// The value packs the DOS date and time fields: the year offset sits from bit 25 up, the month
// from bit 21, the day from bit 16, the hour from bit 11 and the minute from bit 5. The low five
// bits hold seconds halved, so 22 stands for 44 seconds.
TEST(PlatformFile, SetsTheLastWriteTimeFromADosDateTime) {
    TempFolder dir;
    File f;
    ASSERT_EQ(f.Create(dir / "dated.txt"), 0);
    const std::uint32_t dos = (19u << 25) | (11u << 21) | (10u << 16) | (12u << 11) | (30u << 5) | 22u;
    EXPECT_EQ(f.SetDosDateTime(dos), 0);
    EXPECT_EQ(f.Close(), 0);
}

TEST(PlatformFile, BytesInMemoryReadLikeAReadOnlyFile) {
    const std::string bytes = "0123456789";
    // OpenFileCount counts open files across the whole process, so the test measures against the
    // count it found first rather than against zero.
    const int openBefore = OpenFileCount();
    File f;
    ASSERT_EQ(f.OpenMemory(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(OpenFileCount(), openBefore + 1);
    char buf[16] = {};
    std::size_t n = 0;
    ASSERT_EQ(f.Read(buf, 4, n), 0);
    EXPECT_EQ(std::string(buf, n), "0123");
    ASSERT_EQ(f.Seek(8), 0);
    ASSERT_EQ(f.Read(buf, sizeof buf, n), 0);
    EXPECT_EQ(std::string(buf, n), "89") << "a short read at the end is no error";
    // Seeking past the end, here to 20 in a 10-byte buffer, is accepted. Only the Read that
    // follows shows there is nothing there, while a negative offset is refused with its own code.
    ASSERT_EQ(f.Seek(20), 0);
    ASSERT_EQ(f.Read(buf, sizeof buf, n), 0);
    EXPECT_EQ(n, 0u) << "past the end reads nothing";
    EXPECT_EQ(f.Seek(-1), kErrorNegativeSeek);
    std::int64_t size = 0;
    ASSERT_EQ(f.Size(size), 0);
    EXPECT_EQ(size, 10);
    // A memory file refuses changes with access-denied, and the refused Write still sets n to 0 so
    // the caller never sees a stale count.
    EXPECT_EQ(f.Write("x", 1, n), kErrorAccessDenied);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(f.SetDosDateTime((19u << 25) | (1u << 21) | (1u << 16)), kErrorAccessDenied);

    // After the move f reports closed. The count returns to openBefore only when moved is closed,
    // so the move left no second open entry behind in f.
    File moved = std::move(f);
    EXPECT_FALSE(f.IsOpen());
    ASSERT_EQ(moved.Seek(0), 0);
    ASSERT_EQ(moved.Read(buf, 2, n), 0);
    EXPECT_EQ(std::string(buf, n), "01");
    EXPECT_EQ(moved.Close(), 0);
    EXPECT_EQ(OpenFileCount(), openBefore);
}

// CreateFolder makes only the last name: an existing folder gives already-exists and a missing
// parent gives path-not-found. FindFirstExists finds folders as well as files.
TEST(PlatformFileSystem, FoldersAttributesAndExistence) {
    TempFolder dir;
    EXPECT_EQ(CreateFolder(dir / "sub"), 0);
    EXPECT_EQ(CreateFolder(dir / "sub"), kErrorAlreadyExists);
    EXPECT_EQ(CreateFolder(dir / "x\\y"), kErrorPathNotFound);
    EXPECT_TRUE(FolderExists(dir / "sub"));
    EXPECT_TRUE(FindFirstExists(dir / "sub"));
    EXPECT_FALSE(FindFirstExists(dir / "nothing"));

    dir.WriteFile("sub\\f.txt", "x");
    std::uint32_t attrs = 0;
    ASSERT_EQ(GetAttributes(dir / "sub\\f.txt", attrs), 0);
    EXPECT_EQ(attrs & kAttrReadOnly, 0u);
    EXPECT_EQ(attrs & kAttrDirectory, 0u);
    // SetAttributes replaces the whole set rather than adding flags, so setting only Archive
    // afterwards clears ReadOnly again.
    ASSERT_EQ(SetAttributes(dir / "sub\\f.txt", kAttrReadOnly), 0);
    ASSERT_EQ(GetAttributes(dir / "sub\\f.txt", attrs), 0);
    EXPECT_NE(attrs & kAttrReadOnly, 0u);
    ASSERT_EQ(SetAttributes(dir / "sub\\f.txt", kAttrArchive), 0);
    ASSERT_EQ(GetAttributes(dir / "sub\\f.txt", attrs), 0);
    EXPECT_EQ(attrs & kAttrReadOnly, 0u);
    ASSERT_EQ(GetAttributes(dir / "sub", attrs), 0);
    EXPECT_NE(attrs & kAttrDirectory, 0u);
    EXPECT_EQ(GetAttributes(dir / "nothing", attrs), kErrorFileNotFound);
}

TEST(PlatformFileSystem, CurrentFolderFollowsChangesAndRelativePaths) {
    TempFolder dir;
    std::string before = CurrentFolder();
    ASSERT_EQ(CreateFolder(dir / "cwd"), 0);
    ASSERT_EQ(SetCurrentFolder(dir / "cwd"), 0);
    std::string now = CurrentFolder();
    // Only the last three characters are compared, because the rest depends on where the temporary
    // folder was made.
    EXPECT_EQ(now.substr(now.size() - 3), "cwd");
    dir.WriteFile("cwd\\rel.txt", "r");
    // A bare name is looked up in the current folder, so rel.txt is found only because of the
    // change above.
    EXPECT_TRUE(FindFirstExists("rel.txt"));
    EXPECT_NE(SetCurrentFolder(dir / "nowhere"), 0);
    EXPECT_EQ(CurrentFolder(), now) << "a failed change leaves the folder as it was";
    ASSERT_EQ(SetCurrentFolder(before), 0);
}

// Names as the system takes them, measured on Wine: an empty name or one of
// spaces is refused, not taken for the current folder; dots and spaces that end
// the last name are dropped, and one dot that ends a folder's name on the way.
TEST(PlatformFileSystem, NamesAreTakenAsWindowsTakesThem) {
    TempFolder dir;
    const std::string before = CurrentFolder();
    ASSERT_EQ(CreateFolder(dir / "sub"), 0);
    ASSERT_EQ(CreateFolder(dir / "sub\\inner"), 0);
    // The scratch folder is made current so the rows can use relative names. home is read back
    // from CurrentFolder rather than built from dir.Path(), so the expected strings match the
    // spelling CurrentFolder reports.
    ASSERT_EQ(SetCurrentFolder(dir.Path()), 0);
    const std::string home = CurrentFolder();
    std::uint32_t attrs = 0;
    struct Row {
        const char* name;
        int setCurrent;      // what entering it gives
        const char* landsIn; // the folder it enters, relative to the scratch folder
    } rows[] = {
        {"", kErrorInvalidName, ""},
        {" ", kErrorInvalidName, ""},
        {"sub", 0, "sub"},
        {"sub.", 0, "sub"},
        {"sub  ", 0, "sub"},
        {"sub. .", 0, "sub"},
        {"sub.\\inner", 0, "sub\\inner"},
        {"sub \\inner", kErrorPathNotFound, ""},
        {"...", 0, ""},
        {"sub\\ ", 0, "sub"},
    };
    // Each row expects home, plus a backslash and landsIn when the change succeeded and landsIn is
    // not empty. For example, "sub.\\inner" expects home + "\\sub\\inner". The reset to home after
    // each row keeps the rows from building on one another.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.name + "\"");
        EXPECT_EQ(SetCurrentFolder(row.name), row.setCurrent);
        std::string expected = home;
        if (row.setCurrent == 0 && *row.landsIn)
            expected += (expected.back() == '\\' ? "" : "\\") + std::string(row.landsIn);
        EXPECT_EQ(CurrentFolder(), row.setCurrent == 0 ? expected : home);
        ASSERT_EQ(SetCurrentFolder(home), 0);
    }
    // Here the empty and all-space names give path-not-found, not the invalid-name that
    // SetCurrentFolder gave for them.
    for (const char* empty : {"", " "}) {
        SCOPED_TRACE(std::string("\"") + empty + "\"");
        EXPECT_EQ(CreateFolder(empty), kErrorPathNotFound);
        EXPECT_EQ(GetAttributes(empty, attrs), kErrorPathNotFound);
        EXPECT_FALSE(FindFirstExists(empty));
        EXPECT_FALSE(FolderExists(empty));
    }
    // The trailing dot and space are dropped, so the folder made is "made".
    EXPECT_EQ(CreateFolder("made. "), 0);
    EXPECT_TRUE(FolderExists(dir / "made"));
    EXPECT_EQ(CreateFolder("..."), kErrorAlreadyExists) << "the current folder itself";
    dir.WriteFile("file.txt", "x");
    // The same trailing dot and space are dropped when looking up a file.
    EXPECT_TRUE(FindFirstExists("file.txt. "));
    ASSERT_EQ(GetAttributes("sub.", attrs), 0);
    EXPECT_NE(attrs & kAttrDirectory, 0u);
    ASSERT_EQ(SetCurrentFolder(before), 0);
}

TEST(PlatformSystemInfo, ConvertsOemTextToAnsi) {
    // CP437 to CP1252: accented letters keep their meaning, box drawing degrades.
    const std::string oem{'\x81', '\x9A', '\xE1', '\x84', 'A', '\xC4', '\xB3', '\xDA'};
    const std::string ansi{'\xFC', '\xDC', '\xDF', '\xE4', 'A', '\x2D', '\xA6', '\x2B'};
    // The eight bytes map one to one, and empty text stays empty.
    EXPECT_EQ(ConvertOemToAnsi(oem), ansi);
    EXPECT_EQ(ConvertOemToAnsi(""), "");
}

TEST(PlatformSystemInfo, AnswersForTheSystemDriveAndKnowsItsFolders) {
    std::string windows = WindowsFolder();
    // The Windows folder is in drive-letter form, at least as long as a root such as "C:\\".
    ASSERT_GE(windows.size(), 3u);
    EXPECT_EQ(windows[1], ':');
    // The current folder's first character is taken as its drive letter, since paths here are in
    // drive-letter form.
    EXPECT_EQ(QueryVolume(CurrentFolder()[0]), 0);
    EXPECT_NE(SystemErrorText(kErrorFileNotFound), "");
    auto v = GetOsVersion();
    EXPECT_TRUE(v.platformId == 1 || v.platformId == 2);
    std::uint32_t a = TickCount();
    EXPECT_GE(TickCount() - a, 0u);
}

// Known codes get fixed texts, and any other code falls back to "I/O error" followed by its
// number. CheckIo throws EInOutError for a non-zero code and returns quietly for 0.
TEST(PlatformErrors, InOutErrorTextsFollowTheRunTimeLibrary) {
    EXPECT_EQ(mx::InOutErrorText(2), "File not found");
    EXPECT_EQ(mx::InOutErrorText(3), "Invalid filename");
    EXPECT_EQ(mx::InOutErrorText(4), "Too many open files");
    EXPECT_EQ(mx::InOutErrorText(5), "File access denied");
    EXPECT_EQ(mx::InOutErrorText(183), "I/O error 183");
    EXPECT_THROW(mx::CheckIo(5), mx::EInOutError);
    EXPECT_NO_THROW(mx::CheckIo(0));
}
