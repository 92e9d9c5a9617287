/*
 * Checks PeStringTable, which opens a PE file and returns string resources by id as code page 1252
 * text. Each test opens a file through OpenPath, or through OpenBytes, which first writes
 * generated bytes to a temporary folder. It then calls Load(id, maxChars) and compares the result.
 * Load gives an empty string whenever the id, its block or the image is missing or unreadable.
 * Generated images come from BuildPeImage in PE32 and PE32+ form, and their layout offsets are
 * used to damage or reorder single fields. On Windows the results are also checked against the
 * system's LoadStringA.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/PeStringTable.h"
#include "platform/File.h"
#include "platform/HostPaths.h"
#include "tests/support/PeImageBuilder.h"
#include "tests/support/TempFolder.h"

#ifdef _WIN32
#include <windows.h>
#endif

using mx::archive::PeStringTable;
using mx::test::BuildPeImage;
using mx::test::PeImage;
using mx::test::PeImageOptions;
using mx::test::PeString;
using mx::test::Put16;
using mx::test::Put32;
using mx::test::TempFolder;

namespace {

// Keeps Open's result beside the table, so Load can still be tried on a file that failed to open.
struct Opened {
    bool open = false;
    PeStringTable table;
};

// A failing OpenRead is reported but Open is still called. The File closes when this returns and
// the tests call Load afterwards, so the table must not depend on the file staying open.
Opened OpenPath(const std::string& path) {
    mx::platform::File file;
    Opened result;
    EXPECT_EQ(file.OpenRead(path), 0) << path;
    result.open = result.table.Open(file);
    return result;
}

Opened OpenBytes(const std::string& bytes) {
    TempFolder dir;
    dir.WriteFile("image.exe", bytes);
    return OpenPath(dir / "image.exe");
}

// Strings chosen to show each rule of the conversion and of the block walk.
const std::vector<PeString> kStrings = {
    {0, u"zero"},
    {1, u"30000"},
    {2, u"1234567"},
    {3, u"\u00e9t\u00e9"},            // Latin-1 half: the same byte values
    {4, u"\u20ac\u0160\u0178\u0152"}, // 1252's own characters at 0x80 to 0x9F
    {5, u"\u4e2d\u0100A"},            // outside 1252
    {6, u"\u0081\u0080\u009f"},       // C1 controls: 0x81 is undefined in 1252 and kept
    {7, std::u16string(u"12\0"
                       u"34",
                       5)}, // an embedded NUL ends the text
    {9, u"\xD83D\xDE00"
        u"1"},       // a surrogate pair
    {15, u"15"},     // last of block 1
    {40, u"forty"},  // block 3, with block 2 absent
    {65535, u"max"}, // the highest id, block 4096
};

// maxChars caps the characters returned: id 1 "30000" gives "300" with 3 and nothing with 0.
struct LoadRow {
    std::uint32_t id;
    std::size_t maxChars;
    std::string expected;
};

const std::vector<LoadRow> kLoadRows = {
    {0, 5, "zero"},   {1, 5, "30000"},     {1, 3, "300"},       {1, 0, ""},
    {2, 5, "12345"},  {2, 100, "1234567"}, {3, 5, "\xE9t\xE9"}, {4, 5, "\x80\x8A\x9F\x8C"},
    {5, 5, "??A"},    {6, 5, "\x81??"},    {7, 5, "12"},        {8, 5, ""}, // not set, in a block that is there
    {9, 5, "??1"},    {15, 5, "15"},       {16, 5, ""},                     // block 2 is missing
    {40, 5, "forty"}, {65535, 5, "max"},   {65536 + 1, 5, ""},  {0xFFFFFFFFu, 5, ""},
};

// The real stub holds only id 1. Every other id asked for comes back empty, including 17 in
// another block, and a limit of 2 cuts "30000" to "30".
TEST(PeStringTable, RealStubGivesItsArchiveOffset) {
    Opened stub = OpenPath(mx::test::BuildPath(MX_SFXSTUB_EXE));
    ASSERT_TRUE(stub.open);
    for (const LoadRow& row : std::vector<LoadRow>{
             {1, 5, "30000"}, {1, 2, "30"}, {0, 5, ""}, {2, 5, ""}, {3, 5, ""}, {4, 5, ""}, {17, 5, ""}})
        EXPECT_EQ(stub.table.Load(row.id, row.maxChars), row.expected) << "id " << row.id;
}

// Id 1 exists in a neutral and a German version, and the neutral one is returned. Id 20 shows the
// cap: "block" at 5, "block2" at 6.
TEST(PeStringTable, RealStubWithSeveralStringsBlocksAndLanguages) {
    Opened stub = OpenPath(mx::test::BuildPath(MX_SFXSTUB_MULTI_EXE));
    ASSERT_TRUE(stub.open);
    for (const LoadRow& row : std::vector<LoadRow>{{1, 5, "7612"}, // the neutral language, not German "99999"
                                                   {2, 5, "12345"},
                                                   {3, 5, "\x80\xE9?"},
                                                   {4, 5, "40000"},
                                                   {5, 5, ""},
                                                   {20, 5, "block"},
                                                   {20, 6, "block2"}})
        EXPECT_EQ(stub.table.Load(row.id, row.maxChars), row.expected) << "id " << row.id;
}

// The same rows must hold for both optional-header formats built from kStrings.
TEST(PeStringTable, StringsAsTheSystemGivesThemInPe32AndPe32Plus) {
    for (bool pe32Plus : {false, true}) {
        Opened image = OpenBytes(BuildPeImage({pe32Plus, kStrings}).bytes);
        ASSERT_TRUE(image.open) << "PE32+ " << pe32Plus;
        for (const LoadRow& row : kLoadRows)
            EXPECT_EQ(image.table.Load(row.id, row.maxChars), row.expected)
                << "PE32+ " << pe32Plus << ", id " << row.id << ", " << row.maxChars << " characters";
    }
}

// Each row lists strings with their language id as third member, and the expected ids 1 and 2.
struct LanguageRow {
    const char* name;
    std::vector<PeString> strings;
    std::string id1;
    std::string id2;
};

// The choice is per block. In the last row ids 1 and 2 share block 1 and the neutral version is
// picked. The English-only id 2 is not looked up in another language, so it is empty.
const std::vector<LanguageRow> kLanguageRows = {
    {"one language", {{1, u"en", 0x409}}, "en", ""},
    {"neutral wins", {{1, u"de", 0x407}, {1, u"nt", 0}, {1, u"en", 0x409}}, "nt", ""},
    {"without neutral the first", {{1, u"de", 0x407}, {1, u"fr", 0x40C}}, "de", ""},
    {"the chosen language's block is the whole block", {{1, u"nt", 0}, {2, u"en", 0x409}}, "nt", ""},
};

TEST(PeStringTable, ChoosesOneLanguagePerBlock) {
    for (const LanguageRow& row : kLanguageRows) {
        Opened image = OpenBytes(BuildPeImage({false, row.strings}).bytes);
        ASSERT_TRUE(image.open) << row.name;
        EXPECT_EQ(image.table.Load(1, 5), row.id1) << row.name;
        EXPECT_EQ(image.table.Load(2, 5), row.id2) << row.name;
    }
}

TEST(PeStringTable, NeutralLanguageWinsWhereverItStands) {
    // Linkers sort languages, so neutral (0) comes first anyway; a hand-made
    // directory need not be sorted. Swap the two language entries of block 1.
    PeImage image = BuildPeImage({false, {{1, u"de", 0x407}, {1, u"nt", 0}}});
    // Language directory entries are eight bytes each. The two adjacent entries trade places so
    // that German stands first in the file.
    const std::size_t first = image.layout.firstLanguageEntry;
    std::string neutral = image.bytes.substr(first, 8);
    image.bytes.replace(first, 8, image.bytes.substr(first + 8, 8));
    image.bytes.replace(first + 8, 8, neutral);
    Opened opened = OpenBytes(image.bytes);
    ASSERT_TRUE(opened.open);
    EXPECT_EQ(opened.table.Load(1, 5), "nt");
}

// Covers images without strings in both formats, and one given a string but false as its third
// option. Each must open yet return nothing for id 1.
TEST(PeStringTable, ImagesWithoutStringsOpenAndGiveNothing) {
    for (const PeImageOptions& options :
         {PeImageOptions{false, {}}, PeImageOptions{true, {}}, PeImageOptions{false, {{1, u"30000"}}, false}}) {
        Opened image = OpenBytes(BuildPeImage(options).bytes);
        EXPECT_TRUE(image.open);
        // Type 5 of every generated image holds a block with "99999" as id 1.
        EXPECT_EQ(image.table.Load(1, 5), "");
    }
}

// None of these reaches a PE signature: empty, shorter than the 64-byte DOS header, a header whose
// e_lfanew of 0 points back at "MZ", and plain text.
TEST(PeStringTable, FilesThatAreNoImagesDoNotOpen) {
    std::string mzHeaderOnly(64, '\0');
    mzHeaderOnly[0] = 'M';
    mzHeaderOnly[1] = 'Z';
    std::string dosProgram = mzHeaderOnly + std::string(448, '\x90'); // e_lfanew 0: "MZ" is no "PE"
    for (const std::string& bytes : {std::string(), std::string("MZ"), mzHeaderOnly, dosProgram,
                                     std::string("This is a text file, not a program.\r\n")})
        EXPECT_FALSE(OpenBytes(bytes).open) << bytes.size() << " bytes";
}

// Each row changes one named field of a good image (string 1 "30000", string 2
// "abc"). Whatever the change, the reader stays inside the file (the sanitizer
// build checks every read) and ends: either the file is no image, or the
// damaged part of the table is missing.
struct HostileRow {
    const char* name;
    std::function<void(PeImage&)> change;
    bool opens;
    std::string id1;
    std::string id2;
};

// Converts a file offset into an offset from the start of the resource data, the form that
// directory entries use. OR-ing in 0x80000000 marks such an offset as a subdirectory.
std::size_t Tree(const PeImage& image, std::size_t fileOffset) { return fileOffset - image.layout.resourceData; }

// Damaged headers make the file unopenable, while damage inside the resource tree still opens but
// loses the affected strings. String 2's length word is unit 7 of the 24. With 16 it reaches
// exactly the block's end and is kept; with 17 it overruns. A data size of 20 bytes keeps units 0
// to 9, so string 2 is cut off. A huge length for string 1 blocks the walk to string 2 as well.
const std::vector<HostileRow> kHostileRows = {
    {"unchanged", [](PeImage&) {}, true, "30000", "abc"},
    {"e_lfanew past the end", [](PeImage& i) { Put32(i.bytes, i.layout.eLfanew, 0x10000); }, false, "", ""},
    {"e_lfanew negative", [](PeImage& i) { Put32(i.bytes, i.layout.eLfanew, 0x80000000u); }, false, "", ""},
    {"e_lfanew -1", [](PeImage& i) { Put32(i.bytes, i.layout.eLfanew, 0xFFFFFFFFu); }, false, "", ""},
    {"NT headers cut by the end of the file",
     [](PeImage& i) { Put32(i.bytes, i.layout.eLfanew, static_cast<std::uint32_t>(i.bytes.size() - 8)); }, false, "",
     ""},
    {"PE signature wrong", [](PeImage& i) { i.bytes[i.layout.peSignature + 1] = 'X'; }, false, "", ""},
    {"optional header magic unknown", [](PeImage& i) { Put16(i.bytes, i.layout.magic, 0x107); }, false, "", ""},
    {"optional header too short for its directories", [](PeImage& i) { Put16(i.bytes, i.layout.optionalSize, 64); },
     false, "", ""},
    {"optional header runs past the end", [](PeImage& i) { Put16(i.bytes, i.layout.optionalSize, 0xFFFF); }, false, "",
     ""},
    {"section count beyond the loader's limit", [](PeImage& i) { Put16(i.bytes, i.layout.sectionCount, 0xFFFF); },
     false, "", ""},
    {"section table runs past the end", [](PeImage& i) { Put16(i.bytes, i.layout.sectionCount, 90); }, false, "", ""},
    {"no slot for the resource directory", [](PeImage& i) { Put32(i.bytes, i.layout.directoryCount, 2); }, true, "",
     ""},
    {"resource RVA in no section", [](PeImage& i) { Put32(i.bytes, i.layout.resourceRva, 0x9000); }, true, "", ""},
    {"resource section's data past the end",
     [](PeImage& i) { Put32(i.bytes, i.layout.resourceSection + 20, 0x10000000); }, true, "", ""},
    {"resource section's raw size beyond the file is cut to the file",
     [](PeImage& i) { Put32(i.bytes, i.layout.resourceSection + 16, 0xFFFFFFFFu); }, true, "30000", "abc"},
    {"root's id entry count huge", [](PeImage& i) { Put16(i.bytes, i.layout.resourceData + 14, 0xFFFF); }, true, "",
     ""},
    {"root's named entry count huge", [](PeImage& i) { Put16(i.bytes, i.layout.resourceData + 12, 0xFFFF); }, true, "",
     ""},
    {"block directory's count huge", [](PeImage& i) { Put16(i.bytes, i.layout.blockDirectory + 14, 0xFFFF); }, true, "",
     ""},
    {"language directory's count huge",
     [](PeImage& i) { Put16(i.bytes, i.layout.firstLanguageDirectory + 14, 0xFFFF); }, true, "", ""},
    {"type entry points back at the root",
     [](PeImage& i) { Put32(i.bytes, i.layout.stringTypeEntry + 4, 0x80000000u); }, true, "", ""},
    {"block entry points back at its own directory",
     [](PeImage& i) {
         // Pointing the block entry at its own directory makes a loop. The reader must still end
         // and report the strings as missing.
         Put32(i.bytes, i.layout.firstBlockEntry + 4,
               static_cast<std::uint32_t>(Tree(i, i.layout.blockDirectory)) | 0x80000000u);
     },
     true, "", ""},
    {"language entry is a directory: the root",
     [](PeImage& i) { Put32(i.bytes, i.layout.firstLanguageEntry + 4, 0x80000000u); }, true, "", ""},
    {"block directory offset past the section",
     [](PeImage& i) { Put32(i.bytes, i.layout.stringTypeEntry + 4, 0xFFFFFFF0u); }, true, "", ""},
    {"data entry offset past the section",
     [](PeImage& i) { Put32(i.bytes, i.layout.firstLanguageEntry + 4, 0x7FFFFFF0u); }, true, "", ""},
    {"data RVA in no section", [](PeImage& i) { Put32(i.bytes, i.layout.firstDataEntry, 0x9000); }, true, "", ""},
    {"data size past the end of the section",
     [](PeImage& i) { Put32(i.bytes, i.layout.firstDataEntry + 4, 0x7FFFFFFF); }, true, "", ""},
    {"data size 0xFFFFFFFF", [](PeImage& i) { Put32(i.bytes, i.layout.firstDataEntry + 4, 0xFFFFFFFFu); }, true, "",
     ""},
    {"odd data size of 3", [](PeImage& i) { Put32(i.bytes, i.layout.firstDataEntry + 4, 3); }, true, "", ""},
    // The block is 24 units: 0, 5 "30000", 3 "abc", then 13 empty strings.
    {"data size ends inside string 2", [](PeImage& i) { Put32(i.bytes, i.layout.firstDataEntry + 4, 20); }, true,
     "30000", ""},
    {"string 1's length past the block", [](PeImage& i) { Put16(i.bytes, i.layout.firstBlockData + 2, 0xFFFF); }, true,
     "", ""},
    {"string 2's length one unit past the block", [](PeImage& i) { Put16(i.bytes, i.layout.firstBlockData + 14, 17); },
     true, "30000", ""},
    {"string 2's length up to the end of the block",
     [](PeImage& i) { Put16(i.bytes, i.layout.firstBlockData + 14, 16); }, true, "30000", "abc"},
    {"file cut inside the string data", [](PeImage& i) { i.bytes.resize(i.layout.firstBlockData + 10); }, true, "", ""},
};

// A fresh image is built for each row so every change stands alone, and both formats get every
// row.
TEST(PeStringTable, DamagedImagesEndCleanly) {
    for (bool pe32Plus : {false, true}) {
        for (const HostileRow& row : kHostileRows) {
            PeImage image = BuildPeImage({pe32Plus, {{1, u"30000"}, {2, u"abc"}}});
            row.change(image);
            Opened opened = OpenBytes(image.bytes);
            EXPECT_EQ(opened.open, row.opens) << row.name << ", PE32+ " << pe32Plus;
            EXPECT_EQ(opened.table.Load(1, 5), row.id1) << row.name << ", PE32+ " << pe32Plus;
            EXPECT_EQ(opened.table.Load(2, 5), row.id2) << row.name << ", PE32+ " << pe32Plus;
        }
    }
}

// A failed second Open must also drop the table from the first, so id 1 is empty afterwards.
TEST(PeStringTable, OpeningAgainForgetsTheFormerTable) {
    TempFolder dir;
    dir.WriteFile("good.exe", BuildPeImage({false, {{1, u"30000"}}}).bytes);
    dir.WriteFile("text.exe", "MZ but nothing else");
    PeStringTable table;
    mx::platform::File file;
    ASSERT_EQ(file.OpenRead(dir / "good.exe"), 0);
    ASSERT_TRUE(table.Open(file));
    ASSERT_EQ(table.Load(1, 5), "30000");
    ASSERT_EQ(file.OpenRead(dir / "text.exe"), 0);
    EXPECT_FALSE(table.Open(file));
    EXPECT_EQ(table.Load(1, 5), "");
}

#ifdef _WIN32
// The system's own reading, as the detection would do it on Windows: the file as
// a data-only module and LoadStringA into a buffer of six characters.
std::string SystemLoad(HMODULE module, std::uint32_t id) {
    // Six bytes hold at most five characters plus the terminating NUL, matching Load(id, 5). A
    // result of 0 or less from LoadStringA becomes an empty string.
    char buffer[6] = {};
    int n = LoadStringA(module, id, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer) : std::string();
}

// Each image is read twice, by PeStringTable and as a data-file module, and every listed id is
// compared. The images are both real stubs, kStrings in both formats and each language row.
TEST(PeStringTable, AgreesWithTheSystemsLoadString) {
    struct Image {
        std::string name;
        std::string path;
        // Set only for the kStrings images, whose id 5 holds the one known difference.
        bool holdsTheStringRows = false;
    };
    TempFolder dir;
    std::vector<Image> images = {{"stub", mx::test::BuildPath(MX_SFXSTUB_EXE)},
                                 {"multi stub", mx::test::BuildPath(MX_SFXSTUB_MULTI_EXE)}};
    for (bool pe32Plus : {false, true}) {
        std::string name = pe32Plus ? "strings64.exe" : "strings32.exe";
        dir.WriteFile(name, BuildPeImage({pe32Plus, kStrings}).bytes);
        images.push_back({name, dir / name, true});
    }
    for (std::size_t i = 0; i < kLanguageRows.size(); ++i) {
        std::string name = "languages" + std::to_string(i) + ".exe";
        dir.WriteFile(name, BuildPeImage({false, kLanguageRows[i].strings}).bytes);
        images.push_back({kLanguageRows[i].name, dir / name});
    }
    for (const Image& image : images) {
        Opened ours = OpenPath(image.path);
        // LOAD_LIBRARY_AS_DATAFILE maps the file for resource lookup without running any of its
        // code.
        HMODULE module = LoadLibraryExA(image.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << image.name;
        EXPECT_TRUE(ours.open) << image.name;
        for (std::uint32_t id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 15u, 16u, 20u, 40u, 65535u}) {
            if (image.holdsTheStringRows && id == 5) {
                // The one difference, on purpose: the system gives some characters
                // outside code page 1252 a look-alike ("best fit": U+0100 is "A");
                // we give "?" for all of them, as for those without a look-alike.
                EXPECT_EQ(ours.table.Load(id, 5), "??A");
                EXPECT_EQ(SystemLoad(module, id), "?AA");
                continue;
            }
            EXPECT_EQ(ours.table.Load(id, 5), SystemLoad(module, id)) << image.name << ", id " << id;
        }
        FreeLibrary(module);
    }
}
#endif

} // namespace
