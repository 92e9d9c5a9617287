// mxunzip finds an archive as unzip and 7-Zip find it: behind any script or
// stub, with its offsets as stored or counted from its own start, its end
// record under a comment of any length, among bytes that only look like
// records. The wizard's component keeps finding its archive as it always has.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "archive/UnZIP.h"
#include "mxunzip/UnzipCommand.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::BuiltZip;
using mx::zipbuilder::Stored;
using mx::zipbuilder::ZipEntrySpec;
using mx::zipbuilder::ZipLayout;

namespace zb = mx::zipbuilder;

namespace {

const std::string kScript = "#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n";

std::vector<ZipEntrySpec> TwoEntries() { return {Stored("a.txt", "alpha\n"), Stored("d/b.txt", "beta\n")}; }

std::string EndRecordSignature() { return mx::zipbuilder::SignatureBytes(mx::archive::kEndRecordSignature); }

// Six entries, the last with a comment whose bytes are a Zip64 locator
// pointing into the first entry's data, which holds a Zip64 end record that
// places the directory at the last header; the end record's offset is full,
// as Info-ZIP leaves it writing to a pipe.
std::string LocatorInAComment() {
    std::vector<ZipEntrySpec> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(Stored("f" + std::to_string(i) + ".txt", std::string(40, static_cast<char>('a' + i))));
    const BuiltZip plain = BuildZip(entries);
    const std::uint32_t fakeAt = plain.localOffsets[0] + 30 + 6; // the first entry's data
    entries.back().comment = mx::zipbuilder::SignatureBytes(mx::archive::kZip64LocatorSignature) + zb::Le32(0) +
                             zb::Le64(fakeAt) + zb::Le32(1);
    BuiltZip built = BuildZip(entries);
    const std::size_t lastHeader = built.bytes.rfind(std::string("PK\x01\x02", 4));
    const std::string fake = mx::zipbuilder::SignatureBytes(mx::archive::kZip64EndRecordSignature) + zb::Le64(44) +
                             zb::Le16(45) + zb::Le16(45) + zb::Le32(0) + zb::Le32(0) + zb::Le64(1) + zb::Le64(1) +
                             zb::Le64(built.bytes.size() - 22 - lastHeader) + zb::Le64(lastHeader);
    entries.front().data = fake;
    built = BuildZip(entries);
    mx::zipbuilder::PutLe32(built.bytes, built.bytes.size() - 22 + 16, 0xFFFFFFFF);
    return built.bytes;
}

struct ArchiveStartRow {
    const char* what;
    std::string bytes;
    int status;
    const char* summary; // what -t ends with
    bool warned;         // of bytes before the archive
};

} // namespace

TEST(MxUnzipArchiveStart, ArchivesAreFoundWhereverTheyStartAndWhateverFollowsThem) {
    std::string overshooting = BuildZip(TwoEntries()).bytes;
    mx::zipbuilder::PutLe16(overshooting, overshooting.size() - 2, 500);
    std::string lastPart = BuildZip(TwoEntries()).bytes;
    mx::zipbuilder::PutLe16(lastPart, lastPart.size() - 22 + 4, 2); // part 3 of a split archive
    mx::zipbuilder::PutLe16(lastPart, lastPart.size() - 22 + 6, 2);
    const std::string behindEnd = std::string(300, 'x') + EndRecordSignature() + std::string(18, '\0');
    const ArchiveStartRow rows[] = {
        {"a script before it, offsets counted from the archive",
         BuildZip(TwoEntries(), ZipLayout{.prefix = kScript, .offsetsRelative = true}).bytes, kWarning,
         "2 entries tested OK, 0 failed", true},
        {"a script before it, offsets adjusted to the file", BuildZip(TwoEntries(), ZipLayout{.prefix = kScript}).bytes,
         kAllWell, "2 entries tested OK, 0 failed", false},
        {"another maker's stub before it",
         BuildZip(TwoEntries(), ZipLayout{.prefix = "MZ" + std::string(7000, '\x90'), .offsetsRelative = true}).bytes,
         kWarning, "2 entries tested OK, 0 failed", true},
        {"a comment of 65,535 bytes", BuildZip(TwoEntries(), ZipLayout{.comment = std::string(65535, 'c')}).bytes,
         kAllWell, "2 entries tested OK, 0 failed", false},
        {"a comment holding an end record", BuildZip(TwoEntries(), ZipLayout{.comment = behindEnd}).bytes, kAllWell,
         "2 entries tested OK, 0 failed", false},
        {"bytes after the end record", BuildZip(TwoEntries()).bytes + std::string(5000, '\0'), kAllWell,
         "2 entries tested OK, 0 failed", false},
        {"a comment length past the end of the file", overshooting, kAllWell, "2 entries tested OK, 0 failed", false},
        {"the last part of a split archive", lastPart, kUnsupported, "0 entries tested OK, 0 failed", false},
        {"a Zip64 locator's signature in a comment", LocatorInAComment(), kAllWell, "6 entries tested OK, 0 failed",
         false},
    };
    for (const ArchiveStartRow& row : rows) {
        for (const Mode mode : {Mode::Test, Mode::List}) {
            mx::test::TempFolder dir;
            dir.WriteFile("a.zip", row.bytes);
            Options options;
            options.mode = mode;
            options.archive = dir.HostPath() + "/a.zip";
            std::ostringstream out, err;
            Console console{out, err, nullptr};
            const int status = RunUnzipCommand(options, console);
            const std::string where = std::string(row.what) + (mode == Mode::Test ? ", -t" : ", -l");
            EXPECT_EQ(status, row.status) << where << "\n" << err.str();
            EXPECT_EQ(err.str().find("bytes before the archive") != std::string::npos, row.warned) << where;
            if (mode == Mode::Test) {
                EXPECT_NE(out.str().find(row.summary), std::string::npos) << where << out.str();
            }
        }
    }
}

TEST(MxUnzipArchiveStart, WhatIsNoArchiveIsStillToldSoAndTheWizardsComponentFindsOnlyWhatItKnows) {
    mx::test::TempFolder dir;
    dir.WriteFile("script.zip", BuildZip(TwoEntries(), ZipLayout{.prefix = kScript, .offsetsRelative = true}).bytes);
    dir.WriteFile("text.txt", kScript + std::string(100, 'x') + EndRecordSignature());
    Options options;
    options.mode = Mode::Test;
    options.archive = dir.HostPath() + "/text.txt";
    std::ostringstream out, err;
    Console console{out, err, nullptr};
    EXPECT_EQ(RunUnzipCommand(options, console), kArchiveNotFound);
    EXPECT_NE(err.str().find("not a ZIP archive"), std::string::npos) << err.str();

    mx::archive::TUnZIP z;
    z.SetArchiveFile(dir / "script.zip");
    EXPECT_FALSE(z.ReadsAsZip()) << "detection's documented kinds stand for the wizard";
}
