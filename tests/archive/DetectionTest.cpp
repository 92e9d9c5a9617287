// Recognising archives: each row builds its file, assigns it and states the
// type and start position detection must leave.
#include <gtest/gtest.h>

#include <functional>

#include "archive/ArcSignatures.h"
#include "archive/SharedState.h"
#include "archive/UnZIP.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::archive;
using mx::test::TempFolder;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::PutLe16;
using mx::zipbuilder::PutLe32;
using mx::zipbuilder::ZipEntrySpec;
using mx::zipbuilder::ZipLayout;

namespace {

// Each int becomes one char, so values above 127 keep their byte pattern.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

std::string Filler(std::size_t n, char c = 'x') { return std::string(n, c); }

// An "MZ" image whose header says the DOS image is imageLength bytes long.
std::string DosImage(std::size_t fileSize, std::int32_t imageLength) {
    std::string s = Filler(fileSize, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    // Bytes 2 and 4 hold the length of the last 512-byte page and the page count, the partial page
    // included. For example, 100 gives 100 and 1, and 1000 gives 488 and 2.
    PutLe16(s, 2, static_cast<std::uint16_t>(imageLength % 512));
    PutLe16(s, 4, static_cast<std::uint16_t>(imageLength / 512 + 1));
    return s;
}

// One entry, built with the builder's default layout unless a layout is given.
std::string ZipOf(const std::string& name, const std::string& data, const ZipLayout& layout = {}) {
    return BuildZip({ZipEntrySpec{.name = name, .data = data}}, layout).bytes;
}

// A POSIX ustar header block with a correct checksum, then one data block.
std::string Tar(char typeFlag = '0', bool breakChecksum = false) {
    // Name, mode and an octal size of 5 go into the header; one full 512-byte block of 'd' follows
    // it.
    std::string block(512, '\0');
    block.replace(0, 8, "file.txt");
    block.replace(100, 7, "0000644");
    block.replace(124, 11, "00000000005");
    block[156] = typeFlag;
    block.replace(257, 5, "ustar");
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? 32u : static_cast<unsigned char>(block[i]);
    char field[9];
    std::snprintf(field, sizeof field, "%06o", breakChecksum ? sum + 1 : sum);
    // Six octal digits go into the first six bytes of the checksum field, and bytes 154 and 155
    // then get a NUL and a space.
    block.replace(148, 6, field);
    block[154] = '\0';
    block[155] = ' ';
    return block + std::string(512, 'd');
}

// start is the ArchiveStart that detection must leave. bufSize goes through the clamping writer
// unless it is 0, which keeps the unwritten default.
struct DetectCase {
    const char* what;
    std::string fileName;
    std::function<std::string()> contents; // nothing: the file is not created
    TArcType type;
    std::int32_t start;
    std::int32_t bufSize = 2000;
};

} // namespace

TEST(Detection, RecognisesEachKindAndWhereItStarts) {
    // Used as a file of its own and again after a 1000-byte DOS image. There it is expected as
    // atUnsupported at 1001, one past the image.
    const std::string gzip = Bytes({0x1F, 0x8B, 0x08, 0x00}) + Filler(40);
    const std::vector<DetectCase> cases = {
        {"plain ZIP", "a.zip", [] { return ZipOf("a.txt", "hello"); }, atZip, 1},
        {"empty ZIP, end record only", "e.zip", [] { return BuildZip({}).bytes; }, atZip, 1},
        {"ZIP at the stub offset 7612 of an 8000-byte MZ file", "s.exe",
         [] {
             std::string s = DosImage(8000, 100);
             s.replace(7612, 4, "PK\x03\x04");
             return s;
         },
         atZipExe, 7612},
        {"ZIP at the stub offset 25669", "s.exe", [] { return DosImage(25669, 100) + ZipOf("a.txt", "x"); }, atZipExe,
         25669},
        {"gzip at the start", "a.gz", [&] { return gzip; }, atGZip, 1},
        {"gzip at the end of a DOS image", "g.exe", [&] { return DosImage(1000, 1000) + gzip; }, atUnsupported, 1001},
        {"ARJ behind a DOS image, marked by 60 EA two bytes in", "j.exe",
         [] {
             // The two zero bytes after the 1000-byte image put the first 60 EA at offset 1002,
             // which is reported as 1003.
             return DosImage(1000, 1000) + Bytes({0, 0, 0x60, 0xEA, 0x60, 0xEA}) + Filler(50);
         },
         atArjExe, 1003},
        {"ZIP self-extractor found through its end record", "z.exe",
         [] {
             return BuildZip({ZipEntrySpec{.name = "a.txt", .data = "hello"}},
                             {.prefix = DosImage(3000, 100), .comment = Filler(100)})
                 .bytes;
         },
         atZipExe, 3000},
        {"end record whose comment is longer than the search", "z.exe",
         [] {
             // A 2500-byte comment puts the end record beyond the 2000-byte search, so it is not
             // found. The start 101 is one past the 100-byte image.
             return BuildZip({ZipEntrySpec{.name = "a.txt", .data = "hello"}},
                             {.prefix = DosImage(3000, 100), .comment = Filler(2500)})
                 .bytes;
         },
         atUnknown, 101}, // left where the look at the DOS image's end put it
        {"end record found with the search size at its minimum", "z.exe",
         [] { return BuildZip({ZipEntrySpec{.name = "a", .data = "b"}}, {.prefix = DosImage(600, 100)}).bytes; },
         atZipExe, 600, 0},
        {".UUE in mixed case, no signature", "msg.uUe", [] { return Filler(40, 'q'); }, atUue, 1},
        {".XXE", "msg.xxe", [] { return Filler(40, 'q'); }, atUue, 1},
        {"same contents under an extension outside the table", "msg.txt", [] { return Filler(40, 'q'); }, atUnknown, 1},
        {"name ending in a dot", "msg.", [] { return Filler(40, 'q'); }, atUnknown, 1},
        {"TAR with a valid checksum, no extension", "archive", [] { return Tar(); }, atTar, 1},
        {"TAR with a valid checksum, .tar", "archive.TAR", [] { return Tar(); }, atTar, 1},
        {"TAR with a bad checksum", "archive", [] { return Tar('0', true); }, atUnknown, 1},
        {"TAR behind a volume header", "archive", [] { return Tar('V').substr(0, 512) + Tar(); }, atTar, 513},
        {"TAR volume header with nothing after it", "archive", [] { return Tar('V'); }, atUnknown, 513},
        {"the four bytes PK 3 4 alone", "tiny.zip", [] { return std::string("PK\x03\x04"); }, atNA, 1},
        {"five bytes", "tiny.zip", [] { return std::string("PK\x03\x04x"); }, atZip, 1},
        {"empty file", "empty.zip", [] { return std::string(); }, atNA, 1},
        {"ARC self-extractor signature fixes the start", "b.arc",
         [] {
             return Bytes({0xB7, 0x92}) + Filler(10);
         },
         atArcExe, 7717},
        {"missing file", "missing.zip", nullptr, atFileOpenErr, 0},
    };
    // Each case gets a fresh folder and a fresh component, so no file and no component setting
    // carries over. ArchiveStart is not compared after an open error.
    for (const DetectCase& c : cases) {
        TempFolder dir;
        if (c.contents) dir.WriteFile(c.fileName, c.contents());
        TUnZIP z;
        // 0 is the unwritten default; the writer would clamp it to 2000.
        if (c.bufSize != 0) z.SetZipCmntBufSize(c.bufSize);
        z.SetArchiveFile(dir / c.fileName);
        EXPECT_EQ(z.ArcType(), c.type) << c.what;
        if (c.type != atFileOpenErr) {
            EXPECT_EQ(z.ArchiveStart, c.start) << c.what;
        }
    }
}

TEST(Detection, EmptyNameTouchesNoFile) {
    TUnZIP z;
    // Clearing the name also clears the shared active component and leaves the type atNA without
    // opening anything.
    Shared().ActiveComponent = &z;
    z.SetArchiveFile("");
    EXPECT_EQ(z.ArcType(), atNA);
    EXPECT_EQ(z.ArchiveFile(), "");
    EXPECT_EQ(Shared().ActiveComponent, nullptr);
}

TEST(Detection, WritingArcTypeRunsDetectionAgain) {
    TempFolder dir;
    dir.WriteFile("a.zip", ZipOf("a.txt", "x"));
    TUnZIP z;
    z.SetArchiveFile((dir / "a.zip"));
    // The file is replaced after it has been assigned. Writing ArcType reads it again, so the new
    // gzip contents decide the type.
    dir.WriteFile("a.zip", Bytes({0x1F, 0x8B}) + Filler(10));
    z.SetArcType(atZip); // the value written does not matter
    EXPECT_EQ(z.ArcType(), atGZip);
}

TEST(Detection, SlashesBecomeBackslashesAndRecNumResets) {
    TempFolder dir;
    dir.WriteFile("sub\\a.zip", ZipOf("a.txt", "x"));
    TUnZIP z;
    z.RecNum = 7;
    // Forward slashes in the assigned name are stored as backslashes, and the assignment resets
    // RecNum from 7 to 0.
    std::string withSlashes = dir.Path() + "sub/a.zip";
    z.SetArchiveFile(withSlashes);
    EXPECT_EQ(z.ArchiveFile(), dir / "sub\\a.zip");
    EXPECT_EQ(z.RecNum, 0);
    EXPECT_EQ(z.ArcType(), atZip);
}

TEST(Detection, SfxOffsetIsLeftAloneByFilesThatAreNoExecutables) {
    TempFolder dir;
    dir.WriteFile("a.zip", ZipOf("a.txt", "x"));
    dir.WriteFile("b.exe", DosImage(1000, 1000) + Filler(100));
    TUnZIP z;
    // SfxOffset is process-wide. A plain ZIP leaves the 1234 untouched, while the MZ file's branch
    // resets it to 0 before its search.
    Shared().SfxOffset = 1234;
    z.SetArchiveFile(dir / "a.zip");
    EXPECT_EQ(Shared().SfxOffset, 1234);
    z.SetArchiveFile(dir / "b.exe");
    EXPECT_EQ(Shared().SfxOffset, 0) << "the executable branch starts from 0";
}

TEST(Detection, ADriveThatDoesNotAnswerAsksToRetry) {
    TUnZIP z;
    std::vector<std::string> asked;
    int answers = 0;
    // Answers true once and false the second time, so exactly two questions come before the open
    // error. Each question starts with the upper-cased drive root and the fixed text.
    z.AskRetry = [&](const std::string& text) {
        asked.push_back(text);
        return ++answers < 2; // Retry once, then Cancel
    };
    z.SetArchiveFile("q:\\data.res"); // no drive Q: is mapped here, nor on a plain Wine prefix
    EXPECT_EQ(z.ArcType(), atFileOpenErr);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].substr(0, 26), "Q:\\ is not accessible.\r\n\r\n");
    EXPECT_GT(asked[0].size(), 26u) << "the system's text for the error follows";
}

TEST(Detection, SignatureTableRows) {
    struct Row {
        std::string bytes;
        TArcType atStart, inExe;
    };
    const Row rows[] = {
        {"PK\x01\x02", atZip, atZipExe},
        {"PKG4", atUnknown, atUnknown},
        {std::string("\0\0\0P", 4), atZip250, atZip250Exe},
        {"MSCF", atCab, atUnsupported},
        {"BH\x05\x07", atBh, atBhExe},
        {"HAxx", atHa, atUnsupported},
        {"\x1F\x9Dxx", atGZip, atUnsupported},
        {"\x1F\xA0xx", atGZip, atUnsupported},
        {"\x60\xEAxx", atArj, atArjExe},
        {"ZOOx", atZoo, atUnsupported},
        {"xx-l", atLha, atLhaExe},
        {"Rar!", atRar, atRarExe},
        {"\x1A\x0Bxx", atPak, atPakExe},
        {"\x1A\x1Exx", atArc, atUnsupported},
        {"\x1A\x08xx", atArc, atArcExe},
        {"\xB7\xDFxx", atArcExe, atArcExe},
        {"abcd", atUnknown, atUnknown},
    };
    // The same four bytes are classified at the file start and inside an executable. The rows show
    // which types have an executable form and which become atUnsupported or stay atUnknown there.
    for (const Row& r : rows) {
        auto* b = reinterpret_cast<const std::uint8_t*>(r.bytes.data());
        EXPECT_EQ(ClassifySignature(SignatureWhere::AtFileStart, b).type, r.atStart) << r.bytes;
        EXPECT_EQ(ClassifySignature(SignatureWhere::InsideExecutable, b).type, r.inExe) << r.bytes;
    }
}

TEST(Detection, ExtensionTable) {
    EXPECT_EQ(ArchiveExtensionIndex("a.UUE"), 0);
    EXPECT_EQ(ArchiveExtensionIndex("C:\\dir.tar\\a.ace"), 17);
    // Only the last path part counts, so a dotted folder name gives no extension; likewise "C:x"
    // and "C:\a.b\c" have none.
    EXPECT_EQ(ArchiveExtensionIndex("C:\\dir.tar\\noext"), std::nullopt);
    EXPECT_EQ(ArchiveExtensionIndex("a.tar.gz"), 5);
    EXPECT_EQ(FileExtension("C:x"), "");
    EXPECT_EQ(FileExtension("C:\\a.b\\c"), "");
}

TEST(Detection, ARealExecutableNamesItsArchiveInItsStringTable) {
    // The stub's string 1 is "30000": its archive starts at that offset, with
    // the directory's offsets counted from there.
    TempFolder dir;
    dir.WriteFile("stub.exe", "");
    // A real stub from the build, which must be shorter than 30000 bytes so that zero padding can
    // bring it to exactly that size.
    std::string stub = TempFolder::ReadWholeFile(mx::test::BuildPath(MX_SFXSTUB_EXE));
    ASSERT_GT(stub.size(), 100u);
    ASSERT_LT(stub.size(), 30000u);
    stub.resize(30000, '\0');
    // offsetsRelative makes the directory's offsets count from the start of the archive rather
    // than from the start of the file.
    dir.WriteFile("sfx.exe", BuildZip({ZipEntrySpec{.name = "inside.txt", .data = "from the sfx"}},
                                      {.prefix = stub, .offsetsRelative = true})
                                 .bytes);
    TUnZIP z;
    z.SetArchiveFile(dir / "sfx.exe");
    EXPECT_EQ(z.ArcType(), atZipExe);
    // SfxOffset comes from the stub's string table, and ArchiveStart is one more than it.
    EXPECT_EQ(Shared().SfxOffset, 30000);
    EXPECT_EQ(z.ArchiveStart, 30001);

    z.SetExtractDir(dir / "out");
    z.SetFileSpec(TStringList{"*.*"});
    z.ExtractFiles();
    // Extraction through the relative offsets must find the entry's data behind the 30000-byte
    // stub.
    EXPECT_EQ(dir.ReadFile("out\\inside.txt"), "from the sfx");
    // Puts the process-wide SfxOffset back to 0 so that later tests do not inherit 30000.
    Shared().SfxOffset = 0;
}
