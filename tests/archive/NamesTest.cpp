// Selecting entries by pattern and placing them below the target folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/UnZIP.h"
#include "archive/Wildcard.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostPaths.h"
#include "tests/support/TempFolder.h"

using namespace mx::archive;
using mx::test::TempFolder;

TEST(MatchWildcard, PreparationAndComparisonRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // Either side may hold wildcards: the last cases show a star or question mark in the name
    // matching a plain pattern as well.
    const Case cases[] = {
        {"*.*", "readme.txt", true},
        {"*.*", "README", true},          // the name gains ".*" from the pattern
        {"*.*", "sub\\dir\\a.b.c", true}, // "*" also matches "\"
        {"*.*", "ends.with.dot.", true},  // its final dot is dropped first, then it has dots left
        {"*.*", "nodot.", false},         // loses its dot and gains no ".*": it had one
        {"*", "anything.at.all", true},
        {"*.", "readme.txt", true},         // a final "." on a pattern means nothing
        {"readme.txt", "README.TXT", true}, // ASCII letters fold
        {"readme.txt", "sub\\readme.txt", false},
        {"readme.*", "readme", true}, // the name gains ".*"
        {"readme", "readme.*", true}, // the pattern gains ".*" from the name
        {"read?e.txt", "readme.txt", true},
        {"readme.tx?", "readme.tx", false}, // "?" needs exactly one character
        {"*.txt", "sub/a.txt", true},       // "/" becomes "\" on both sides
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*abc", "ab", false},
        {"\xE4.txt", "\xC4.txt", false}, // no folding above ASCII
        {"", "a.txt", false},
        {"a.txt", "", false},
        {"", "", false},
        {"**", "", true}, // one side empty: the other must be stars only
        {"", "*", true},
        {"x.txt", "x*", true}, // a "*" in the name matches as a pattern
        {"x.txt", "?.txt", true},
        {"abc", "abcd", false},
        {"abc*", "abc", true},
    };
    // A failing case prints its pattern and name, so the table needs no case numbers.
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

// Forty pattern stars against a hundred and twenty name stars must not make the matcher try every
// way of splitting the name.
TEST(MatchWildcard, HostileNamesFullOfStarsEndQuickly) {
    std::string name;
    for (int i = 0; i < 120; ++i)
        name += "*a";
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*b";
    EXPECT_FALSE(MatchWildcard(pattern + "c", name + "d")); // bounded, whatever the answer
}

// SetFileSpec drops empty lines and strips any drive or folder part, keeping only the file
// pattern: "C:\docs\*.txt" keeps "*.txt" and "D:x.bin" keeps "x.bin".
TEST(FileSpec, WriterKeepsFilePatternsOnly) {
    TUnZIP z;
    TStringList given{"", "C:\\docs\\*.txt", "sub/dir/read?e.*", "", "plain.doc", "D:x.bin"};
    z.SetFileSpec(given);
    TStringList expected{"*.txt", "read?e.*", "plain.doc", "x.bin"};
    EXPECT_EQ(z.FileSpec(), expected);
    EXPECT_EQ(given, expected) << "the given list is changed in place";
    // The kept patterns have no folders, so "*.txt" still reaches a nested name through its star,
    // while "plain.doc" matches only an entry stored at the top, with its case folded.
    EXPECT_TRUE(z.MatchesFileSpec("any\\folder\\notes.TXT"));
    EXPECT_FALSE(z.MatchesFileSpec("any\\folder\\plain.doc"));
    EXPECT_TRUE(z.MatchesFileSpec("PLAIN.DOC"));
    z.SetFileSpec(TStringList{});
    EXPECT_FALSE(z.MatchesFileSpec("a.txt")) << "an empty list selects nothing";
}

// Besides "*.*", a list of several patterns counts once it outnumbers the entries kept in
// FileList; a single pattern without "*.*" does not, even with a question mark in it.
TEST(FileSpec, WildcardsDecideWhetherTheWalkReadsEverything) {
    TUnZIP z;
    EXPECT_TRUE(z.FileSpecHasWildcards({"*.*"}));
    EXPECT_TRUE(z.FileSpecHasWildcards({"a.txt", "b.txt"}));
    EXPECT_FALSE(z.FileSpecHasWildcards({"read?e.txt"}));
    EXPECT_FALSE(z.FileSpecHasWildcards({"readme.txt"}));
    EXPECT_FALSE(z.FileSpecHasWildcards({}));
    // Init comes before Add and Done releases the records; two empty records are enough because
    // the test only needs the number of entries kept.
    z.FileList.Init();
    z.FileList.Add({});
    z.FileList.Add({});
    EXPECT_FALSE(z.FileSpecHasWildcards({"a.txt", "b.txt"})) << "no more patterns than entries kept";
    z.FileList.Done();
}

// The writer turns "/" into "\" and adds one final backslash without doubling one already there;
// an empty value stays empty until an archive name is set, then takes that archive's folder.
TEST(ExtractDir, WriterRules) {
    TUnZIP z;
    z.SetExtractDir("C:/Program Files/Merovex");
    EXPECT_EQ(z.ExtractDir(), "C:\\Program Files\\Merovex\\");
    z.SetExtractDir("C:\\");
    EXPECT_EQ(z.ExtractDir(), "C:\\");
    z.SetExtractDir("");
    EXPECT_EQ(z.ExtractDir(), "");
    z.SetArchiveFile("Q:\\dist\\data.res"); // an unanswering drive: detection just fails
    z.SetExtractDir("");
    EXPECT_EQ(z.ExtractDir(), "Q:\\dist\\");
}

TEST(ComposeOutputName, JoinsTheTargetWithStoredFolders) {
    struct Case {
        const char* extractDir;
        bool useStoredDirs;
        const char* stored;
        const char* output;
    };
    // A target without a drive, such as "out", comes back rooted as "\out\", and a stored name
    // ending in "/" keeps a final backslash as a folder.
    const Case cases[] = {
        {"C:\\Program Files\\Merovex", true, "sub/readme.txt", "C:\\Program Files\\Merovex\\sub\\readme.txt"},
        {"C:\\Program Files\\Merovex", false, "sub/readme.txt", "C:\\Program Files\\Merovex\\readme.txt"},
        {"C:\\Program Files\\Merovex", true, "C:\\TEMP\\x.dat", "C:\\Program Files\\Merovex\\TEMP\\x.dat"},
        {"C:\\Program Files\\Merovex", true, "C:x.dat", "C:\\Program Files\\Merovex\\x.dat"},
        {"C:\\Program Files\\Merovex", true, "\\top.txt", "C:\\Program Files\\Merovex\\top.txt"},
        {"out", true, "a.txt", "\\out\\a.txt"},
        {"C:\\", true, "a/b/c.txt", "C:\\a\\b\\c.txt"},
        {"C:\\dir", true, "folder/", "C:\\dir\\folder\\"},
#ifdef _WIN32
        {"C:\\dir", true,
         "\x81"
         "ber.txt",
         "C:\\dir\\\xFC"
         "ber.txt"}, // OEM 437 u-umlaut becomes ANSI
#else
        {"C:\\dir", true,
         "\x81"
         "ber.txt",
         "C:\\dir\\\xC3\xBC"
         "ber.txt"}, // ... and UTF-8 on Linux
#endif
    };
    // Each case gets a fresh TUnZIP, so no target or UseStoredDirs setting carries over into the
    // next case.
    for (const Case& c : cases) {
        TUnZIP z;
        z.SetExtractDir(c.extractDir);
        z.UseStoredDirs = c.useStoredDirs;
        z.ComposeOutputName(c.stored);
        EXPECT_EQ(z.OutputName, c.output) << c.stored;
    }
    // Composing "x" first shows that an empty stored name clears OutputName instead of leaving the
    // earlier result in place.
    TUnZIP z;
    z.ComposeOutputName("x");
    z.ComposeOutputName("");
    EXPECT_EQ(z.OutputName, "");
}

// Each component that is only dots and spaces, such as "..", ". ." or "...", is dropped instead of
// climbing, so "a/../../x" keeps only a and x below the target.
TEST(ComposeOutputName, HostileNamesStayBelowTheTarget) {
    struct Case {
        const char* stored;
        const char* output;
    };
    const Case cases[] = {
        {"../x", "C:\\t\\x"},
        {"a/../../x", "C:\\t\\a\\x"},
        {"..\\x", "C:\\t\\x"},
        {"./../.../x", "C:\\t\\x"},
        {"a/. ./x", "C:\\t\\a\\x"},
        {"C:..\\..\\x", "C:\\t\\x"},
        {"C:\\..\\x", "C:\\t\\x"},
        {"/etc/passwd", "C:\\t\\etc\\passwd"},
        {"\\\\server\\share\\x", "C:\\t\\\\server\\share\\x"},
        {"..", "C:\\t\\"},
        {"a/..", "C:\\t\\a\\"},
        {"...", "C:\\t\\"},
        {"ab:..", "C:\\t\\:"}, // what follows a ":" is a file part too
        {"ab:..\\x", "C:\\t\\:x"},
    };
    for (const Case& c : cases) {
        TUnZIP z;
        z.SetExtractDir("C:\\t");
        z.ComposeOutputName(c.stored);
        EXPECT_EQ(z.OutputName, c.output) << c.stored;
        // With stored folders off, the same names must still start with the target and hold no
        // part made only of dots and spaces.
        z.UseStoredDirs = false;
        z.ComposeOutputName(c.stored);
        EXPECT_EQ(z.OutputName.rfind("C:\\t\\", 0), 0u) << c.stored;
        std::string below = z.OutputName.substr(5);
        // The loop splits what lies below the target at each "\" or ":" and checks every part;
        // letting at reach the full size also checks an empty last part after a trailing
        // separator.
        for (std::size_t at = 0; at <= below.size();) {
            std::size_t end = below.find_first_of("\\:", at);
            std::string part = below.substr(at, end == std::string::npos ? std::string::npos : end - at);
            EXPECT_FALSE(!part.empty() && part.find_first_not_of(". ") == std::string::npos) << c.stored;
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
}

// A reserved device name, alone, before an extension or followed by a space, gets an underscore in
// front in any component; COM0, LPT10 and names that merely contain a device name stay as they
// are.
TEST(ComposeOutputName, DeviceNamesBecomeFilesWhereTheHostReservesThem) {
    struct Case {
        const char* stored;
        const char* onWindows; // below C:\t
    };
    const Case cases[] = {
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"sub/Aux.tar.gz", "sub\\_Aux.tar.gz"},
        {"prn/readme.txt", "_prn\\readme.txt"},
        {"a/COM1.log", "a\\_COM1.log"},
        {"lpt9", "_lpt9"},
        {"con .txt", "_con .txt"},
        {"ab:com3", ":_com3"}, // what follows a ":" is a component too
        {"COM0.txt", "COM0.txt"},
        {"LPT10", "LPT10"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"icon.txt", "icon.txt"},
        {"nul_/x", "nul_\\x"},
    };
    // The underscore is added only where the host reserves these names, so each expectation
    // switches between the table's column and the stored name with its separators turned.
    const bool reserved = mx::platform::HostReservesDeviceNames();
#ifdef _WIN32
    EXPECT_TRUE(reserved);
#else
    EXPECT_FALSE(reserved);
#endif
    for (const Case& c : cases) {
        TUnZIP z;
        z.SetExtractDir("C:\\t");
        z.ComposeOutputName(c.stored);
        std::string kept = c.stored;
        // For the "ab:" case the unreserved expectation drops the two letters before the colon,
        // since ComposeOutputName keeps only what follows them.
        if (kept.rfind("ab:", 0) == 0) kept.erase(0, 2);
        std::replace(kept.begin(), kept.end(), '/', '\\');
        EXPECT_EQ(z.OutputName, std::string("C:\\t\\") + (reserved ? c.onWindows : kept)) << c.stored;
    }
}

// The archive's folder fills an empty target on first use and is stored, so ExtractDir reports it
// afterwards.
TEST(ComposeOutputName, EmptyTargetTakesTheArchivesFolderAndKeepsIt) {
    TempFolder dir;
    TUnZIP z;
    z.SetArchiveFile(dir / "data.res"); // missing file: only the name matters here
    z.ComposeOutputName("a.txt");
    EXPECT_EQ(z.OutputName, dir / "a.txt");
    EXPECT_EQ(z.ExtractDir(), dir.Path());
}

// pos says where to read and afterwards where the next field starts: it moves by the full given
// length even when a NUL ends the name early, so 2 + 13 gives 15 although the name is 8 bytes.
TEST(ReadStoredName, StopsAtNulAndAdvancesByTheFullLength) {
    TempFolder dir;
    std::string bytes = "xxname.txt";
    bytes += '\0';
    bytes += "junk";
    bytes += std::string(300, 'L');
    dir.WriteFile("n.bin", bytes);
    mx::platform::File f;
    ASSERT_EQ(f.OpenRead(dir / "n.bin"), 0);
    std::int32_t pos = 2;
    EXPECT_EQ(TZipCommon::ReadStoredName(f, pos, 13), "name.txt");
    EXPECT_EQ(pos, 15);
    EXPECT_EQ(TZipCommon::ReadStoredName(f, pos, 300), std::string(300, 'L')) << "longer than 255 bytes";
    EXPECT_EQ(pos, 315);
    // A zero length reads nothing; asking for 10 more bytes at 315, the end of this 315-byte file,
    // throws EInOutError.
    EXPECT_EQ(TZipCommon::ReadStoredName(f, pos, 0), "");
    EXPECT_THROW(TZipCommon::ReadStoredName(f, pos, 10), mx::EInOutError) << "past the end";
}

// OpenForWrite makes each missing folder on the way, here a, b and c, before it creates the file.
TEST(OpenForWrite, CreatesFoldersSeveralLevelsDeepAndReplacesFiles) {
    TempFolder dir;
    TUnZIP z;
    mx::platform::File f;
    ASSERT_TRUE(z.OpenForWrite(f, dir / "a\\b\\c\\d.txt"));
    std::size_t n = 0;
    f.Write("new", 3, n);
    f.Close();
    EXPECT_EQ(dir.ReadFile("a\\b\\c\\d.txt"), "new");
    EXPECT_TRUE(TZipCommon::OutputFileExists(dir / "a\\b\\c\\d.txt"));
    EXPECT_FALSE(TZipCommon::OutputFileExists(dir / "a\\b\\c\\e.txt"));

    // The read-only mark does not stop the open; the fault tests show the mark being cleared
    // before a second try.
    dir.WriteFile("ro.txt", "old contents");
    ASSERT_EQ(mx::platform::SetAttributes(dir / "ro.txt", mx::platform::kAttrReadOnly), 0);
    ASSERT_TRUE(z.OpenForWrite(f, dir / "ro.txt"));
    f.Close();
    EXPECT_EQ(dir.ReadFile("ro.txt"), "") << "an existing file is emptied";

    EXPECT_FALSE(z.OpenForWrite(f, dir / "a\\b")) << "a folder cannot be opened as a file";
}
