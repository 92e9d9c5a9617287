// The legacy writer against our decoders (round trips) and against Info-ZIP's
// UnZip and 7-Zip (black boxes that must accept its shrunk and imploded
// archives, plain and encrypted). Neither tool reads reduced entries, so those
// are checked by round trips only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "archive/Messages.h"
#include "tests/oracle/OracleSupport.h"
#include "tests/support/DecodeHarness.h"
#include "tests/support/LegacySamples.h"
#include "tests/support/LegacyZipReader.h"
#include "tests/support/TempFolder.h"
#include "tools/legacyzip/LegacyZipWriter.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::test;
namespace lz = mx::legacyzip;

namespace {

struct Variant {
    const char* name;
    std::uint16_t method;
    lz::ImplodeOptions implode;
    lz::ShrinkOptions shrink;
};

const Variant kShrinkAndImplode[] = {
    {"shrink", 1, {}, {}},
    {"implode 4K 2 trees", 6, {false, false}, {}},
    {"implode 4K 3 trees", 6, {false, true}, {}},
    {"implode 8K 2 trees", 6, {true, false}, {}},
    {"implode 8K 3 trees", 6, {true, true}, {}},
};

// Partial clears long before the table fills. Our decoder and 7-Zip agree on
// these; Info-ZIP's UnZip decodes some of them differently, so they only take
// part in the round trips and the 7-Zip check.
const Variant kEarlyClears[] = {
    {"shrink, clear every 100 codes", 1, {}, {100}},
    {"shrink, clear every 1000 codes", 1, {}, {1000}},
};

const Variant kReduce[] = {
    {"reduce 1", 2, {}, {}},
    {"reduce 2", 3, {}, {}},
    {"reduce 3", 4, {}, {}},
    {"reduce 4", 5, {}, {}},
};

std::vector<lz::EntrySpec> EntriesFor(const Variant& v, const std::string& password = "") {
    std::vector<lz::EntrySpec> entries;
    int n = 0;
    for (const LegacySample& s : LegacySamples()) {
        lz::EntrySpec e;
        e.name = "f" + std::to_string(n++) + ".bin";
        e.data = s.data;
        e.method = v.method;
        e.implode = v.implode;
        e.shrink = v.shrink;
        e.password = password;
        entries.push_back(std::move(e));
    }
    return entries;
}

// Writes the archive, reads it back with our reader and runs every entry
// through our decoder.
void ExpectRoundTrips(const Variant& v) {
    const std::vector<LegacySample> samples = LegacySamples();
    const std::vector<LegacyZipEntry> read = ReadLegacyZip(lz::WriteZip(EntriesFor(v), 1));
    ASSERT_EQ(read.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(std::string(v.name) + ", " + samples[i].name);
        EXPECT_EQ(read[i].method, v.method);
        DecodeResult r = Decode(RequestFor(read[i]));
        EXPECT_EQ(r.output.size(), samples[i].data.size());
        EXPECT_TRUE(r.output == samples[i].data);
        EXPECT_EQ(r.crc, mx::zipbuilder::Crc32Of(samples[i].data));
        EXPECT_EQ(r.crc, read[i].crc);
        // A shrunk entry holds at least one code; an empty one is damage.
        if (v.method == 1 && samples[i].data.empty())
            EXPECT_EQ(r.errors, std::vector<std::int32_t>{mx::archive::msgBadBlock});
        else
            EXPECT_TRUE(r.errors.empty());
    }
}

int RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

void Save(const std::string& hostPath, const std::string& bytes) {
    std::ofstream out(hostPath, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(LegacyWriter, ShrunkAndImplodedRoundTrip) {
    for (const Variant& v : kShrinkAndImplode)
        ExpectRoundTrips(v);
    for (const Variant& v : kEarlyClears)
        ExpectRoundTrips(v);
}

TEST(LegacyWriter, ReducedRoundTrip) {
    for (const Variant& v : kReduce)
        ExpectRoundTrips(v);
}

TEST(LegacyWriter, ImplodedFlagsNameTheVariant) {
    struct Row {
        lz::ImplodeOptions options;
        std::uint16_t flags;
    };
    for (Row row : {Row{{false, false}, 0}, Row{{true, false}, 2}, Row{{false, true}, 4}, Row{{true, true}, 6}}) {
        lz::EntrySpec e{"x", "abcabcabc", 6, row.options, {}, "", 0};
        EXPECT_EQ(ReadLegacyZip(lz::WriteZip({e}, 1))[0].flags, row.flags);
    }
}

TEST(LegacyWriter, UnzipAcceptsShrunkAndImploded) {
    if (!HaveTool("unzip")) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    TempFolder dir;
    for (const Variant& v : kShrinkAndImplode) {
        for (const char* password : {"", "legacy pass"}) {
            SCOPED_TRACE(std::string(v.name) + (*password ? ", encrypted" : ""));
            const std::string path = dir.HostPath() + "w.zip";
            Save(path, lz::WriteZip(EntriesFor(v, password), 7));
            std::string pw = *password ? std::string(" -P '") + password + "'" : "";
            EXPECT_EQ(RunQuiet("unzip -t" + pw + " '" + path + "'"), 0);
        }
    }
}

TEST(LegacyWriter, SevenZipAcceptsShrunkAndImploded) {
    if (!HaveTool("7z")) GTEST_SKIP() << "7-Zip (7z) is not installed";
    TempFolder dir;
    std::vector<Variant> variants(std::begin(kShrinkAndImplode), std::end(kShrinkAndImplode));
    variants.insert(variants.end(), std::begin(kEarlyClears), std::end(kEarlyClears));
    for (const Variant& v : variants) {
        for (const char* password : {"", "legacy pass"}) {
            SCOPED_TRACE(std::string(v.name) + (*password ? ", encrypted" : ""));
            const std::string path = dir.HostPath() + "w.zip";
            Save(path, lz::WriteZip(EntriesFor(v, password), 7));
            std::string pw = *password ? std::string(" '-p") + password + "'" : "";
            EXPECT_EQ(RunQuiet("7z t" + pw + " '" + path + "'"), 0);
        }
    }
}

TEST(LegacyWriter, UnzipExtractsTheSameBytes) {
    if (!HaveTool("unzip")) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    TempFolder dir;
    const std::vector<LegacySample> samples = LegacySamples();
    std::string all;
    for (const LegacySample& s : samples)
        all += s.data;
    for (const Variant& v : kShrinkAndImplode) {
        SCOPED_TRACE(v.name);
        const std::string path = dir.HostPath() + "w.zip";
        Save(path, lz::WriteZip(EntriesFor(v), 7));
        // -p writes every entry in directory order, one after the other.
        const std::string command = "unzip -p '" + path + "' > '" + dir.HostPath() + "out.bin' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string out = ReadHostFile(dir.HostPath() + "out.bin");
        EXPECT_EQ(out.size(), all.size());
        EXPECT_TRUE(out == all);
    }
}
