// What archives made by today's tools hold, seen from the owner: folder entries
// known by their name only, Zip64 records, archives with no entries, and
// entries that fail before their first byte, which must leave the disk as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/UnZIP.h"
#include "tests/support/ZipRun.h"
#include "tools/zipbuilder/ZipBuilder.h"

using mx::test::ZipRun;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::BuiltZip;
using mx::zipbuilder::PutLe16;
using mx::zipbuilder::PutLe32;
using mx::zipbuilder::ZipEntrySpec;
using Journal = std::vector<std::string>;

namespace {

using mx::zipbuilder::Stored;

using mx::zipbuilder::Le16;
using mx::zipbuilder::Le32;
using mx::zipbuilder::Le64;

// Reads a little-endian 16-bit value from s[at] and s[at + 1], with no bounds check, so callers
// must keep at + 1 inside s. Each char is cast to uint8_t first so that bytes above 0x7F do not
// sign-extend into the high bits. For example, bytes 0x50 0x4B give 0x4B50.
std::uint16_t Get16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

// The Zip64 extra field as archivers write it when both sizes are full.
std::string Zip64Sizes(std::uint64_t unpacked, std::uint64_t packed) {
    // Header ID 0x0001 and a data length of 16 give 20 bytes in all, with the unpacked size first
    // and then the packed size.
    return Le16(0x0001) + Le16(16) + Le64(unpacked) + Le64(packed);
}

// The file offsets of the central headers, in directory order.
std::vector<std::size_t> CentralHeaders(const BuiltZip& zip) {
    // Walks the directory from centralOffset, counting a header only while its 46 fixed bytes fit
    // and its first two words read 0x4B50 then 0x0201. The end record's second word differs, so
    // the walk stops there.
    std::vector<std::size_t> at;
    // Each step skips the fixed 46 bytes plus the name, extra and comment lengths stored at
    // offsets 28, 30 and 32. A 5-byte name with no extra or comment moves p by 51.
    for (std::size_t p = zip.centralOffset;
         p + 46 <= zip.bytes.size() && Get16(zip.bytes, p) == 0x4B50 && Get16(zip.bytes, p + 2) == 0x0201;
         p += 46 + Get16(zip.bytes, p + 28) + Get16(zip.bytes, p + 30) + Get16(zip.bytes, p + 32))
        at.push_back(p);
    return at;
}

// Entry i's classic size fields set full in both its headers, the real values
// left to the Zip64 field its entry description carries.
void FullSizes(BuiltZip& zip, std::size_t i) {
    // Offsets 18 and 22 of the local header hold the packed and unpacked sizes. Entry i must exist
    // both here and in the directory, because neither index is checked.
    for (std::size_t field : {zip.localOffsets[i] + 18u, zip.localOffsets[i] + 22u})
        PutLe32(zip.bytes, field, 0xFFFFFFFF);
    // Offsets 20 and 24 are the same two sizes in the central header. The Zip64 values themselves
    // must already sit in the entry's extra field, because only the classic fields change here.
    const std::size_t central = CentralHeaders(zip)[i];
    for (std::size_t field : {central + 20, central + 24})
        PutLe32(zip.bytes, field, 0xFFFFFFFF);
}

// Zip64 end record and locator put before the end record, whose count, size and
// offset are then full. directoryOffset: what the Zip64 record says.
std::string WithZip64End(const BuiltZip& zip, std::uint64_t entries, std::uint64_t directoryOffset) {
    // The last end signature in the bytes marks the classic end record, and everything from there
    // on is kept as that record.
    const std::size_t end = zip.bytes.rfind(std::string("PK\x05\x06", 4));
    std::string classic = zip.bytes.substr(end);
    // The directory size is taken as the distance from the directory's start to the end record.
    const std::uint64_t directorySize = end - zip.centralOffset;
    // 4 + 8 + 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8 = 56 bytes, and the stored 44 counts what follows the
    // signature and the size field itself (56 - 12).
    std::string record = Le32(0x06064B50) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(entries) +
                         Le64(entries) + Le64(directorySize) + Le64(directoryOffset);
    // The Zip64 record will start exactly where the classic record started, so its offset is end.
    // The locator names disk 0 and one disk in total.
    std::string locator = Le32(0x07064B50) + Le32(0) + Le64(end) + Le32(1);
    // Entries on this disk, total entries, directory size and directory offset become all ones,
    // which sends a reader to the Zip64 record. The directory itself does not move, so
    // three.centralOffset is the true offset there.
    PutLe16(classic, 8, 0xFFFF);
    PutLe16(classic, 10, 0xFFFF);
    PutLe32(classic, 12, 0xFFFFFFFF);
    PutLe32(classic, 16, 0xFFFFFFFF);
    return zip.bytes.substr(0, end) + record + locator + classic;
}

} // namespace

// Three spellings of a folder entry, each run with testing on and off and with stored folders on
// and off: 12 runs in all.
TEST(TodaysArchives, AStoredNameEndingInASlashIsAFolderWhateverItsAttributes) {
    struct Case {
        const char* what;
        ZipEntrySpec folder;
    } cases[] = {
        {"\"e/\" with a file's attributes, as Python and jar write it", {.name = "e/", .externalAttr = 0x20}},
        {"\"e\\\" with no attributes", {.name = "e\\", .externalAttr = 0}},
        {"\"e/\" with the folder attribute", {.name = "e/", .externalAttr = 0x10}},
    };
    for (const Case& c : cases) {
        for (bool testOnly : {false, true}) {
            for (bool storedDirs : {true, false}) {
                ZipRun r;
                // The folder entry comes first and is listed apart from the file's own d/ path.
                r.Prepare(BuildZip({c.folder, Stored("d/f.txt", "hi")}).bytes);
                r.z.TestOnly = testOnly;
                r.z.UseStoredDirs = storedDirs;
                // Without stored folders every file lands in the target folder itself.
                const std::string f = storedDirs ? "d\\f.txt" : "f.txt";
                // In every run the folder entry never begins, so the file is always entry 1.
                EXPECT_EQ(r.Extract(), (Journal{"activate", "begin " + f + " 1", "end " + f + " pass", "deactivate"}))
                    << c.what;
                // A folder reaches the disk only when folders are kept and the run is extracting
                // rather than testing.
                const bool made = storedDirs && !testOnly;
                EXPECT_EQ(r.Exists("e"), made) << c.what << (testOnly ? ", testing" : ", extracting");
                EXPECT_EQ(std::filesystem::is_directory(r.dir.HostPath() + "/out/e"), made) << c.what;
            }
        }
    }
}

TEST(TodaysArchives, Zip64RecordsAreReadAndWhatIsBeyondTheLimitsIsRefusedWhole) {
    ZipEntrySpec sized = Stored("sized.txt", "sizes in the Zip64 field");
    // For a stored entry both the packed and unpacked sizes equal the data length.
    sized.extra = Zip64Sizes(sized.data.size(), sized.data.size());
    BuiltZip fullSizes = BuildZip({Stored("a.txt", "a"), sized});
    // Index 1 is sized, so only its Zip64 field carries its real sizes.
    FullSizes(fullSizes, 1);

    ZipEntrySpec huge = Stored("huge.bin", "h");
    huge.extra = Zip64Sizes(0x80000000ull, 1); // 2 GB unpacked: past what a run counts in 32 bits
    // huge sits between two good entries, so refusing it must neither stop the run nor take a
    // number: c.txt is begun as 2.
    BuiltZip beyond = BuildZip({Stored("a.txt", "a"), huge, Stored("c.txt", "c")});
    FullSizes(beyond, 1);

    // Three small entries serve as the base for every Zip64 end-record case.
    const BuiltZip three = BuildZip({Stored("a.txt", "a"), Stored("b.txt", "b"), Stored("c.txt", "c")});
    const Journal allThree{"activate",       "begin a.txt 1", "end a.txt pass", "begin b.txt 2",
                           "end b.txt pass", "begin c.txt 3", "end c.txt pass", "deactivate"};
    struct Case {
        const char* what;
        std::string bytes;
        Journal journal;
    } cases[] = {
        {"sizes in the Zip64 extra field",
         fullSizes.bytes,
         {"activate", "begin a.txt 1", "end a.txt pass", "begin sized.txt 2", "end sized.txt pass", "deactivate"}},
        {"count, size and offset in the Zip64 end record", WithZip64End(three, 3, three.centralOffset), allThree},
        {"an entry of 2 GB",
         beyond.bytes,
         {"activate", "begin a.txt 1", "end a.txt pass", "error 26602 huge.bin", "begin c.txt 2", "end c.txt pass",
          "deactivate"}},
        {"a directory past 4 GB",
         WithZip64End(three, 3, 0x100000000ull + three.centralOffset),
         {"error 26602", "deactivate"}},
        {"a Zip64 count the directory does not hold",
         WithZip64End(three, 4, three.centralOffset),
         {"activate", "error 26601 a.zip", "begin a.txt 1", "end a.txt pass", "begin b.txt 2", "end b.txt pass",
          "begin c.txt 3", "end c.txt pass", "deactivate"}},
    };
    // huge.bin is checked for absence in every case, even cases whose archive has no such entry.
    for (const Case& c : cases) {
        ZipRun r;
        r.Prepare(c.bytes);
        Journal j = r.Extract();
        // A run-level report names the archive by its full path: cut to the id.
        if (j.front().rfind("error", 0) == 0 && j.front().size() > 11) j.front().resize(11);
        EXPECT_EQ(j, c.journal) << c.what;
        EXPECT_FALSE(r.Exists("huge.bin")) << c.what << ": nothing of a refused entry is written";
    }
    // A separate run checks that the bytes really came through the Zip64 sizes, not just that the
    // journal passed.
    ZipRun r;
    r.Prepare(fullSizes.bytes);
    r.Extract();
    EXPECT_EQ(r.Out("sized.txt"), "sizes in the Zip64 field");
}

TEST(TodaysArchives, AnArchiveWithNoEntriesIsEmptyNotBroken) {
    for (const char* comment : {"", "made by a tool that had nothing to pack"}) {
        ZipRun r;
        // The archive is built with an empty entry list, and the comment is the only thing that
        // varies.
        r.Prepare(BuildZip({}, {.comment = comment}).bytes);
        // There is no error line: an empty directory reads as a finished run with nothing in it.
        EXPECT_EQ(r.Extract(), (Journal{"activate", "deactivate"})) << '"' << comment << '"';
    }
}

TEST(TodaysArchives, AnEntryThatFailsBeforeItsFirstByteLeavesTheExistingFileAsItWas) {
    // Method 99 is given with its packed bytes spelled out directly.
    ZipEntrySpec unknownMethod{.name = "x.txt", .data = "new", .method = 99, .packed = "zzz"};
    // The entry is encrypted with "right", but the owner only ever answers "wrong".
    ZipEntrySpec wrongPassword{.name = "x.txt", .data = "new", .password = "right"};
    // The directory still points at this header, but its signature no longer matches.
    ZipEntrySpec moved{.name = "x.txt", .data = "new", .localSignature = 0x12345678};
    // This is the same 2 GB declaration as huge above, here the archive's only entry.
    ZipEntrySpec beyond{.name = "x.txt", .data = "n", .extra = Zip64Sizes(0x80000000ull, 1)};
    BuiltZip beyondZip = BuildZip({beyond});
    FullSizes(beyondZip, 0);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a method we cannot decode", BuildZip({unknownMethod}).bytes},
        {"no password fits", BuildZip({wrongPassword}).bytes},
        {"a local header elsewhere", BuildZip({moved}).bytes},
        {"an entry beyond the limits", beyondZip.bytes},
    };
    for (const Case& c : cases) {
        for (bool existing : {true, false}) {
            ZipRun r;
            r.Prepare(c.bytes);
            if (existing) r.dir.WriteFile("out/x.txt", "old");
            // Overwrites are always accepted, so each failure comes from the entry itself and not
            // from the owner refusing it.
            r.owner.acceptExisting = [](const std::string&) { return true; };
            r.owner.passwordAnswers = {"wrong"};
            r.owner.assignPasswordHandler = true;
            r.Extract();
            // The journal goes unchecked here; only the disk matters, whether or not an old x.txt
            // was there before.
            if (existing)
                EXPECT_EQ(r.Out("x.txt"), "old") << c.what;
            else
                EXPECT_FALSE(r.Exists("x.txt")) << c.what << ": no file is made";
        }
    }
}
