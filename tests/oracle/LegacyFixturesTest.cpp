// Real archives made by old PKZIP versions and other encoders (shared fixtures,
// never copied into the tree): every shrunk and imploded entry must decode to
// exactly what Info-ZIP's UnZip extracts, and every reduced entry to what UnZip
// extracts for the same file from a sibling archive that holds it shrunk,
// imploded or stored (UnZip itself cannot read reduced entries).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/support/DecodeHarness.h"
#include "tests/support/LegacyZipReader.h"
#include "tests/support/TempFolder.h"

using namespace mx::test;

namespace {

bool HaveUnzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

// What `unzip -p` writes for the archive (all entries in directory order), or
// for one named entry.
std::string UnzipPipe(const TempFolder& dir, const std::string& archive, const std::string& name = "") {
    std::string out = dir.HostPath() + "pipe.bin";
    std::string command =
        "unzip -p '" + archive + "'" + (name.empty() ? "" : " '" + name + "'") + " > '" + out + "' 2>/dev/null";
    // UnZip's exit code is not checked: it reports the reduced entries it skips.
    (void)std::system(command.c_str());
    return ReadHostFile(out);
}

std::string DecodeChecked(const std::string& archive, const LegacyZipEntry& e) {
    SCOPED_TRACE(archive + ": " + e.name);
    if (e.method == 0) return e.packed;
    DecodeResult r = Decode(RequestFor(e));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.output.size(), e.unpackedSize);
    EXPECT_EQ(r.crc, e.crc);
    return r.output;
}

} // namespace

TEST(LegacyFixtures, ShrunkAndImplodedMatchUnzip) {
    if (!HaveUnzip()) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    if (!HostFileExists(SharedFixture("INDEX.md"))) GTEST_SKIP() << "shared fixtures are absent";
    TempFolder dir;
    for (const char* name :
         {"commons-compress/SHRUNK.ZIP", "commons-compress/imploding-4Kdict-2trees.zip",
          "commons-compress/imploding-8Kdict-3trees.zip", "commons-compress/lorem-ipsum-implode.zip",
          "commons-compress/moby-imploded.zip", "zip2/shrink.zip", "zip2/implode.zip", "sharpcompress/Zip.shrink.zip",
          "sharpcompress/Zip.implode.zip", "defacto2/PKZ80A1.ZIP", "defacto2/PKZ110.ZIP", "defacto2/IMPLODE.ZIP",
          "defacto2-archive/HWSHRINK.ZIP", "defacto2-archive/HWIMPODE.ZIP"}) {
        SCOPED_TRACE(name);
        const std::string path = SharedFixture(name);
        std::string ours;
        int legacy = 0;
        for (const LegacyZipEntry& e : ReadLegacyZip(ReadHostFile(path))) {
            ASSERT_TRUE(e.method == 0 || e.method == 1 || e.method == 6) << e.name;
            legacy += e.method != 0;
            ours += DecodeChecked(name, e);
        }
        EXPECT_GT(legacy, 0);
        std::string theirs = UnzipPipe(dir, path);
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
    }
}

TEST(LegacyFixtures, ReducedMatchTheSameFilesElsewhere) {
    if (!HaveUnzip()) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    if (!HostFileExists(SharedFixture("INDEX.md"))) GTEST_SKIP() << "shared fixtures are absent";
    TempFolder dir;
    int compared = 0;
    for (const ReducedWithSibling& row : kReducedWithSiblings) {
        SCOPED_TRACE(row.reduced);
        std::map<std::string, std::uint32_t> siblingCrc;
        for (const LegacyZipEntry& e : ReadLegacyZip(ReadHostFile(SharedFixture(row.sibling))))
            siblingCrc[e.name] = e.crc;
        for (const LegacyZipEntry& e : ReadLegacyZip(ReadHostFile(SharedFixture(row.reduced)))) {
            if (e.method < 2 || e.method > 5) continue;
            std::string ours = DecodeChecked(row.reduced, e);
            // The same content under the same name and CRC in the sibling.
            if (siblingCrc.count(e.name) == 0 || siblingCrc[e.name] != e.crc) continue;
            EXPECT_TRUE(ours == UnzipPipe(dir, SharedFixture(row.sibling), e.name)) << e.name;
            ++compared;
        }
    }
    EXPECT_GE(compared, 30);
}
