// Deflate streams made by independent encoders (zlib at every level and
// strategy, 7-Zip's and Info-ZIP's zip) decoded through the whole entry path and
// compared byte for byte. The same streams, cut short, padded and damaged, also
// run once with the word-at-a-time loop switched off: everything the owner can
// see (output, CRC, errors, progress reports, bytes left) must be identical.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "archive/decoders/DecoderIO.h"
#include "tests/oracle/OracleSupport.h"
#include "tests/support/DecodeHarness.h"
#include "tests/support/LegacyZipReader.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

namespace mx::test {
namespace {

using archive::byArchive;
using archive::byFile;
using archive::InflateLoop;

// --- inputs ---

std::string TextInput(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {"the ",  "window ",   "archive ", "setup ",     "folder ", "Merovex ",
                                         "file ", "progress ", "of ",      "and ",       "to ",     "scheme ",
                                         "\r\n",  "install ",  "a ",       "shortcut\n", "data ",   "block "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        s += kWords[rng() % std::size(kWords)];
        if (rng() % 17 == 0) s += std::to_string(rng() % 100000);
    }
    s.resize(size);
    return s;
}

std::string BinaryInput(std::size_t size, unsigned seed) {
    // Runs, short repeats, counters and noise: the shapes an executable has.
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        switch (rng() % 5) {
        case 0: s.append(rng() % 40 + 1, static_cast<char>(rng() % 3 == 0 ? 0 : rng())); break;
        case 1:
            for (int i = rng() % 30; i > 0; --i)
                s += static_cast<char>(rng());
            break;
        case 2:
            if (s.size() > 10) {
                std::size_t from = s.size() - 1 - rng() % std::min<std::size_t>(s.size() - 1, 40000);
                std::size_t len = rng() % 300 + 3;
                for (std::size_t i = 0; i < len; ++i)
                    s += s[from + i];
            }
            break;
        case 3:
            for (std::uint32_t i = 0, v = rng(); i < 16; ++i, v += 4)
                s.append(reinterpret_cast<const char*>(&v), 4);
            break;
        default: s.append(rng() % 8 + 1, static_cast<char>(rng() % 2 ? 0xCC : 0x90)); break;
        }
    }
    s.resize(size);
    return s;
}

std::string RandomInput(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& ch : s)
        ch = static_cast<char>(rng());
    return s;
}

// Raw deflate (no zlib header) as zlib makes it.
std::string ZlibDeflate(const std::string& input, int level, int strategy, int windowBits = 15, int memLevel = 8) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -windowBits, memLevel, strategy), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(input.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// What byte-at-a-time reading gives in byFile mode when `taken` of `size`
// packed bytes are read: a report each time the bytes left reach a multiple of
// the step, then the final 100.
std::vector<int> ExpectedFileProgress(std::int32_t size, std::int32_t taken, int percent) {
    std::int32_t step = percent * size / 100;
    if (step == 0) step = size;
    std::vector<int> reports;
    for (std::int32_t i = 1; i <= taken; ++i)
        if ((size - i) % step == 0) reports.push_back(static_cast<int>(std::nearbyint(100.0 * i / size)));
    reports.push_back(100);
    return reports;
}

DecodeResult Inflate(const std::string& packed, std::int32_t unpacked, InflateLoop loop, int percent = 5,
                     archive::TProgressMode mode = byFile, std::int32_t totalPacked = -1) {
    DecodeRequest r;
    r.method = 8;
    r.inflateWith = loop;
    r.packed = packed;
    r.unpackedSize = unpacked;
    r.notifyPercent = static_cast<std::uint8_t>(percent);
    r.mode = mode;
    // Always given: the harness's default path binds a reference to a packed
    // field, which the sanitizers stop at.
    r.totalPacked = totalPacked >= 0 ? totalPacked : static_cast<std::int32_t>(packed.size());
    return Decode(r);
}

void ExpectSame(const DecodeResult& a, const DecodeResult& b, const std::string& what) {
    EXPECT_EQ(a.output, b.output) << what;
    EXPECT_EQ(a.crc, b.crc) << what;
    EXPECT_EQ(a.errors, b.errors) << what;
    EXPECT_EQ(a.progress, b.progress) << what;
    EXPECT_EQ(a.packedLeft, b.packedLeft) << what;
    EXPECT_EQ(a.archiveLeft, b.archiveLeft) << what;
    EXPECT_EQ(a.escaped, b.escaped) << what;
}

// --- round trips through zlib ---

struct ZlibCase {
    const char* name;
    int level;
    int strategy;
    int windowBits;
    int memLevel;
};

const ZlibCase kZlibCases[] = {
    {"stored", 0, Z_DEFAULT_STRATEGY, 15, 8},
    {"level1", 1, Z_DEFAULT_STRATEGY, 15, 8},
    {"level2", 2, Z_DEFAULT_STRATEGY, 15, 8},
    {"level3", 3, Z_DEFAULT_STRATEGY, 15, 8},
    {"level4", 4, Z_DEFAULT_STRATEGY, 15, 8},
    {"level5", 5, Z_DEFAULT_STRATEGY, 15, 8},
    {"level6", 6, Z_DEFAULT_STRATEGY, 15, 8},
    {"level7", 7, Z_DEFAULT_STRATEGY, 15, 8},
    {"level8", 8, Z_DEFAULT_STRATEGY, 15, 8},
    {"level9", 9, Z_DEFAULT_STRATEGY, 15, 8},
    {"filtered", 6, Z_FILTERED, 15, 8},
    {"huffman", 9, Z_HUFFMAN_ONLY, 15, 8},
    {"rle", 9, Z_RLE, 15, 8},
    {"fixed", 9, Z_FIXED, 15, 8},
    {"fixedFast", 1, Z_FIXED, 15, 8},
    {"window512", 9, Z_DEFAULT_STRATEGY, 9, 8},
    {"window512m1", 6, Z_DEFAULT_STRATEGY, 9, 1},
    {"smallMem", 9, Z_DEFAULT_STRATEGY, 15, 1},
    {"window1k", 1, Z_FILTERED, 10, 2},
};

struct InputCase {
    const char* name;
    std::string data;
};

std::vector<InputCase> Inputs() {
    return {
        {"empty", ""},
        {"oneByte", "x"},
        {"threeBytes", "abc"},
        {"text1k", TextInput(1000, 1)},
        {"text40k", TextInput(40000, 2)},
        {"text200k", TextInput(200000, 3)},
        {"binary150k", BinaryInput(150000, 4)},
        {"random70k", RandomInput(70000, 5)},
        {"zeros100k", std::string(100000, '\0')},
        {"period3",
         [] {
             std::string s;
             for (int i = 0; i < 50000; ++i)
                 s += "abc"[i % 3];
             return s;
         }()},
    };
}

TEST(InflateOracle, ZlibStreamsRoundTripWithExactAccounting) {
    for (const InputCase& input : Inputs()) {
        for (const ZlibCase& z : kZlibCases) {
            std::string what = std::string(input.name) + "/" + z.name;
            std::string packed = ZlibDeflate(input.data, z.level, z.strategy, z.windowBits, z.memLevel);
            auto size = static_cast<std::int32_t>(packed.size());
            DecodeResult r = Inflate(packed, static_cast<std::int32_t>(input.data.size()), InflateLoop::Fastest);
            ASSERT_EQ(r.output, input.data) << what;
            EXPECT_EQ(r.crc, Crc(input.data)) << what;
            EXPECT_TRUE(r.errors.empty()) << what;
            EXPECT_EQ(r.packedLeft, 0) << what;
            EXPECT_EQ(r.archiveLeft, 0) << what;
            EXPECT_EQ(r.progress, ExpectedFileProgress(size, size, 5)) << what;
        }
    }
}

// Bytes after the last block belong to the entry but are never read: they stay
// counted in PackedLeft and ArchiveLeft, and no report fires for them.
TEST(InflateOracle, BytesAfterTheLastBlockAreNotRead) {
    const std::string text = TextInput(120000, 7);
    for (const ZlibCase& z : kZlibCases) {
        std::string stream = ZlibDeflate(text, z.level, z.strategy, z.windowBits, z.memLevel);
        for (std::size_t extra : {1u, 7u, 100u, 5000u}) {
            std::string packed = stream + std::string(extra, '\xA5');
            auto size = static_cast<std::int32_t>(packed.size());
            for (InflateLoop loop : {InflateLoop::Fastest, InflateLoop::ByteAtATime}) {
                std::string what = std::string(z.name) + " +" + std::to_string(extra) +
                                   (loop == InflateLoop::Fastest ? " fast" : " slow");
                DecodeResult r = Inflate(packed, static_cast<std::int32_t>(text.size()), loop, 5, byFile);
                EXPECT_EQ(r.output, text) << what;
                EXPECT_TRUE(r.errors.empty()) << what;
                EXPECT_EQ(r.packedLeft, static_cast<std::int32_t>(extra)) << what;
                EXPECT_EQ(r.archiveLeft, static_cast<std::int32_t>(extra)) << what;
                EXPECT_EQ(r.progress, ExpectedFileProgress(size, static_cast<std::int32_t>(stream.size()), 5)) << what;
            }
        }
    }
}

// The fast loop, in either of its builds, must never change what the owner
// sees. Rows: one stream, then the same stream cut short at many places,
// padded, and with single bytes changed; each under several progress settings.
TEST(InflateOracle, FastLoopIsInvisible) {
    struct Setting {
        int percent;
        archive::TProgressMode mode;
        std::int32_t extraTotal; // other entries' bytes in the run (byArchive)
    };
    const Setting settings[] = {{5, byFile, 0}, {25, byFile, 0}, {5, byArchive, 12345}, {10, byArchive, 999999}};
    std::vector<std::pair<std::string, std::string>> streams = {
        {"text9", ZlibDeflate(TextInput(90000, 11), 9, Z_DEFAULT_STRATEGY)},
        {"binary6", ZlibDeflate(BinaryInput(90000, 12), 6, Z_DEFAULT_STRATEGY)},
        {"fixed", ZlibDeflate(TextInput(50000, 13), 6, Z_FIXED)},
        {"stored", ZlibDeflate(RandomInput(70000, 14), 0, Z_DEFAULT_STRATEGY)},
        {"huffman", ZlibDeflate(BinaryInput(40000, 15), 9, Z_HUFFMAN_ONLY)},
    };
    std::mt19937 rng(2026);
    for (const auto& [name, stream] : streams) {
        std::vector<std::pair<std::string, std::string>> variants = {{"whole", stream}, {"padded", stream + "PADDING"}};
        for (int i = 0; i < 12; ++i) {
            std::size_t cut = rng() % stream.size();
            variants.push_back({"cut" + std::to_string(cut), stream.substr(0, cut)});
        }
        for (int i = 0; i < 24; ++i) {
            std::string damaged = stream;
            std::size_t at = rng() % damaged.size();
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << (rng() % 8)));
            variants.push_back({"flip" + std::to_string(at), damaged});
        }
        for (const auto& [variant, packed] : variants) {
            for (const Setting& s : settings) {
                std::string what = name + "/" + variant + "/" + std::to_string(s.percent);
                auto total = static_cast<std::int32_t>(packed.size()) + s.extraTotal;
                DecodeResult slow = Inflate(packed, -1, InflateLoop::ByteAtATime, s.percent, s.mode, total);
                DecodeResult fast = Inflate(packed, -1, InflateLoop::Fastest, s.percent, s.mode, total);
                ExpectSame(slow, fast, what);
                DecodeResult plain = Inflate(packed, -1, InflateLoop::EveryProcessor, s.percent, s.mode, total);
                ExpectSame(slow, plain, what + "/every-processor loop");
            }
        }
    }
}

// A block's code lengths are read a word at a time where the input allows it.
// Damage anywhere in the first block's header must take the same bytes and end
// the same way as the byte-at-a-time reader; the run's total is large, so
// that no progress report keeps the input from being quiet.
TEST(InflateOracle, HeaderReadIsInvisible) {
    const std::pair<std::string, std::string> streams[] = {
        {"text", ZlibDeflate(TextInput(8000, 21), 9, Z_DEFAULT_STRATEGY)},
        {"binary", ZlibDeflate(BinaryInput(8000, 22), 9, Z_DEFAULT_STRATEGY)},
    };
    for (const auto& [name, stream] : streams) {
        ASSERT_GT(stream.size(), 400u) << name;
        const auto total = static_cast<std::int32_t>(stream.size()) + 999999;
        // The header ends well within the first 120 bytes of these streams.
        for (std::size_t bit = 0; bit < 8 * 120; ++bit) {
            std::string damaged = stream;
            damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
            DecodeResult slow = Inflate(damaged, -1, InflateLoop::ByteAtATime, 10, byArchive, total);
            DecodeResult fast = Inflate(damaged, -1, InflateLoop::Fastest, 10, byArchive, total);
            ExpectSame(slow, fast, name + "/bit" + std::to_string(bit));
        }
    }
}

// --- other encoders, as black boxes ---

std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

// The packed data of the first entry of a ZIP, found through the central
// directory (the local header may not carry the sizes).
std::string FirstEntryData(const std::string& zip, std::uint32_t& method) {
    std::size_t eocd = zip.rfind(mx::zipbuilder::SignatureBytes(mx::archive::kEndRecordSignature));
    if (eocd == std::string::npos) return {};
    std::uint32_t central = Le(zip, eocd + 16, 4);
    std::uint32_t packedSize = Le(zip, central + 20, 4);
    method = Le(zip, central + 10, 2);
    std::uint32_t local = Le(zip, central + 42, 4);
    std::uint32_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
    return zip.substr(data, packedSize);
}

TEST(InflateOracle, StreamsOfOtherEncoders) {
    struct Tool {
        const char* name;
        const char* command; // %s: archive, %s: input file
    };
    const Tool tools[] = {
        {"7z", "cd '%s' && 7z a -tzip -mm=Deflate -mx=9 -mpass=15 out.zip in.bin >/dev/null 2>&1"},
        {"7z", "cd '%s' && 7z a -tzip -mm=Deflate -mx=1 out.zip in.bin >/dev/null 2>&1"},
        {"zip", "cd '%s' && zip -q -9 out.zip in.bin"},
        {"zip", "cd '%s' && zip -q -1 out.zip in.bin"},
    };
    const InputCase inputs[] = {{"text", TextInput(300000, 21)}, {"binary", BinaryInput(200000, 22)}};
    int ran = 0;
    for (const Tool& tool : tools) {
        if (!HaveTool(tool.name)) continue;
        for (const InputCase& input : inputs) {
            TempFolder dir;
            dir.WriteFile("in.bin", input.data);
            char command[1024];
            std::snprintf(command, sizeof command, tool.command, dir.HostPath().c_str());
            ASSERT_EQ(std::system(command), 0) << command;
            std::uint32_t method = 0;
            std::string packed = FirstEntryData(ReadHostFile(dir.HostPath() + "/out.zip"), method);
            ASSERT_EQ(method, 8u) << command;
            for (InflateLoop loop : {InflateLoop::Fastest, InflateLoop::ByteAtATime}) {
                DecodeResult r = Inflate(packed, static_cast<std::int32_t>(input.data.size()), loop);
                EXPECT_EQ(r.output, input.data) << command;
                EXPECT_TRUE(r.errors.empty()) << command;
                EXPECT_EQ(r.packedLeft, 0) << command;
            }
            ++ran;
        }
    }
    if (ran == 0) GTEST_SKIP() << "neither 7z nor zip is installed";
}

} // namespace
} // namespace mx::test
