// The ZIP reader on archives made in memory: where it finds the records, where
// a walk stops, and what a malformed record reads as. Every failure is a value.
#include <gtest/gtest.h>

#include "archive/UnZIP.h"
#include "archive/ZipListing.h"
#include "archive/zip/ZipReader.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::archive;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::PutLe32;
using mx::zipbuilder::ZipEntrySpec;

namespace {

// bytes is declared before file and is filled in the initializer list, so the memory that file is
// opened on in the constructor body already holds the archive, and it lives as long as the
// OpenArchive does.
struct OpenArchive {
    std::string bytes;
    mx::platform::File file;
    explicit OpenArchive(std::string b) : bytes(std::move(b)) { file.OpenMemory(bytes.data(), bytes.size()); }
    std::int64_t Size() const { return static_cast<std::int64_t>(bytes.size()); }
};

// Collects each name that Next hands out, from start up to the file's size; the outcome of
// ReadName is not checked here. When end is given, it receives the walk's outcome after Next has
// returned false.
std::vector<std::string> WalkNames(OpenArchive& a, std::int64_t start, zip::ReadOutcome* end = nullptr) {
    zip::DirectoryWalk walk(a.file, start, a.Size());
    zip::CentralEntry entry;
    std::vector<std::string> names;
    while (walk.Next(entry)) {
        std::string name;
        zip::ReadName(a.file, entry, name);
        names.push_back(name);
    }
    if (end) *end = walk.Outcome();
    return names;
}

} // namespace

TEST(ZipReader, FindsTheLastEndRecordInTheWindow) {
    const std::string plain = BuildZip({{.name = "a.txt", .data = "a"}}).bytes;
    // The comment "ten bytes!" is 10 bytes long, so the end record, 22 bytes without a comment,
    // starts 32 bytes before the end instead of 22.
    const std::string commented = BuildZip({{.name = "a.txt", .data = "a"}}, {.comment = "ten bytes!"}).bytes;
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        std::int64_t position;
    } cases[] = {
        {"plain", plain, true, static_cast<std::int64_t>(plain.size()) - 22},
        {"behind a comment", commented, true, static_cast<std::int64_t>(commented.size()) - 32},
        {"no record", std::string(100, 'x'), false, 0},
    };
    for (Case& c : cases) {
        OpenArchive a(c.bytes);
        // The search window covers the whole file, from offset 0 to its size.
        const zip::EndRecordSearch search = zip::FindEndRecord(a.file, 0, static_cast<std::int32_t>(a.Size()));
        EXPECT_TRUE(search.Outcome.Ok()) << c.what;
        EXPECT_EQ(search.Found, c.found) << c.what;
        // For the 100 'x' bytes the outcome is still Ok: a missing end record reads as Found being
        // false, not as a failure.
        if (c.found) {
            EXPECT_EQ(search.Position, c.position) << c.what;
        }
    }
}

TEST(ZipReader, AWalkEndsAtTheFirstRecordThatIsNotAHeader) {
    const auto built = BuildZip({{.name = "a.txt", .data = "a"}, {.name = "b.txt", .data = "b"}});
    OpenArchive whole(built.bytes);
    zip::ReadOutcome end;
    EXPECT_EQ(WalkNames(whole, built.centralOffset, &end), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(end.Ok()) << "the end record ends the walk as a plain end";

    std::string broken = built.bytes;
    // 46 is the fixed size of a central header and 5 the length of "a.txt", so the second header
    // starts 51 bytes into the directory, since the first has no extra field or comment.
    PutLe32(broken, built.centralOffset + 46 + 5, 0x12345678); // the second header's signature
    OpenArchive damaged(broken);
    EXPECT_EQ(WalkNames(damaged, built.centralOffset), std::vector<std::string>{"a.txt"});

    OpenArchive past(built.bytes);
    // A start past the end of the file yields no entries, not a failure.
    EXPECT_TRUE(WalkNames(past, past.Size() + 100).empty()) << "a directory past the end holds nothing";
}

TEST(ZipReader, ANameCutByTheEndOfTheFileIsAReasonNotACrash) {
    const auto built = BuildZip({{.name = "a.txt", .data = "a"}});
    // Only the central header survives: its name runs past the end.
    OpenArchive a(built.bytes.substr(0, built.centralOffset + 46 + 2));
    // The limit given is one byte past the cut file. Next must still return the entry, so the
    // shortfall is reported only when the name is read.
    zip::DirectoryWalk walk(a.file, built.centralOffset, a.Size() + 1);
    zip::CentralEntry entry;
    ASSERT_TRUE(walk.Next(entry));
    std::string name;
    EXPECT_EQ(zip::ReadName(a.file, entry, name).Status, zip::ReadStatus::CutShort);
}

TEST(ZipReader, LocalHeadersAreReadOrRefusedWithAReason) {
    // The second entry is written with the local signature 0x50000000 in place of the usual one,
    // and it must still be accepted.
    const auto built = BuildZip({{.name = "a.txt", .data = "abc", .extra = std::string(4, 'x')},
                                 {.name = "old.txt", .data = "o", .localSignature = 0x50000000}});
    OpenArchive a(built.bytes);
    const zip::LocalEntry first = zip::ReadLocalHeader(a.file, built.localOffsets[0]);
    ASSERT_TRUE(first.Outcome.Ok());
    EXPECT_EQ(first.Name, "a.txt");
    // The 30 fixed bytes of a local header, then the 5-byte name and the 4-byte extra field.
    EXPECT_EQ(first.DataPosition, built.localOffsets[0] + 30 + 5 + 4);
    EXPECT_TRUE(zip::ReadLocalHeader(a.file, built.localOffsets[1]).Outcome.Ok())
        << "the signature some old archivers wrote";
    // Offsets inside a header, before the start, too near the end, far past the end, and on a
    // central header all read as BadSignature.
    for (std::int64_t offset : {std::int64_t{1}, std::int64_t{-1}, a.Size() - 10, a.Size() + 1000,
                                static_cast<std::int64_t>(built.centralOffset)})
        EXPECT_EQ(zip::ReadLocalHeader(a.file, offset).Outcome.Status, zip::ReadStatus::BadSignature) << offset;
}

TEST(ZipReader, TheListingNamesWhatARunWrites) {
    // The local header decides the output name, so the listing shows it too.
    mx::test::TempFolder dir;
    // The central and local names differ. The folder entry carries external attributes 0x10, the
    // DOS directory bit.
    dir.WriteFile("n.zip", BuildZip({{.name = "central.txt", .data = "x", .localName = "local.txt"},
                                     {.name = "d/", .data = "", .externalAttr = 0x10}})
                               .bytes);
    TUnZIP z;
    z.SetArchiveFile(dir / "n.zip");
    z.SetFileSpec(TStringList{"*.*"});
    const ZipListing listing = ListZipEntries(z);
    // A Failure of 0 and a Missing count of 0 mean the directory was read whole.
    ASSERT_EQ(listing.Failure, 0);
    const std::vector<ListedEntry>& entries = listing.Entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(listing.Read.Missing, 0u) << "a whole directory";
    EXPECT_EQ(entries[0].Name, "local.txt");
    EXPECT_TRUE(entries[1].Entry.Folder);
}
