// Writes the seed inputs of every fuzz target into fuzz/seeds/<target>/, from
// our own generators only: the test helpers' sample texts and archives, our
// legacy compressors, our PE image writer and zlib over our own texts. The
// replays run these on every native build, so they carry meaning on a machine
// without the real archives beside the project. Run it again after changing a
// target's input layout, and commit what changed:
//   build/native/tests/mx_fuzz_seeds fuzz/seeds
// Each input is laid out as its target's header comment describes.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/HostileArchives.h"
#include "tests/support/LegacySamples.h"
#include "tests/support/PeImageBuilder.h"
#include "tools/legacyzip/LegacyZipWriter.h"
#include "tools/zipbuilder/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace mx;

struct Seed {
    std::string target;
    std::string name;
    std::string bytes;
};

// A raw deflate stream (no zlib header) at a level and strategy of zlib's.
std::string Deflate(const std::string& data, int level, int strategy) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return {};
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// A settings byte and a stream.
std::string Prefixed(std::uint8_t settings, const std::string& stream) {
    return std::string(1, static_cast<char>(settings)) + stream;
}

// The three-byte header of the legacy decoders' targets: a byte of settings
// and the entry's size, then the packed data.
std::string LegacyInput(std::uint8_t settings, const std::string& data, const std::string& packed) {
    std::string out(3, '\0');
    out[0] = static_cast<char>(settings);
    out[1] = static_cast<char>(data.size() & 0xFF);
    out[2] = static_cast<char>(data.size() >> 8 & 0xFF);
    return out + packed;
}

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    const std::string text = test::SampleText(6000, 21);
    const std::string mixed = test::SampleText(3000, 22) + test::RandomBytes(1000, 23) + test::SampleText(3000, 22);
    // Matches reaching far back: the 4 KB and 8 KB dictionaries, deflate's 32 KB.
    const std::string farBack = test::RandomBytes(9000, 24) + test::RandomBytes(9000, 24).substr(0, 3000);
    const std::string longBack = test::RandomBytes(33000, 25) + test::RandomBytes(33000, 25).substr(0, 2000);

    // The first byte picks the progress setting (bit 7: counted over the archive).
    seeds.push_back({"inflate_fuzz", "stored-block", Prefixed(0x00, Deflate(text, 0, Z_DEFAULT_STRATEGY))});
    seeds.push_back({"inflate_fuzz", "fixed-codes", Prefixed(0x81, Deflate(text, 6, Z_FIXED))});
    seeds.push_back({"inflate_fuzz", "dynamic-codes", Prefixed(0x02, Deflate(mixed, 9, Z_DEFAULT_STRATEGY))});
    seeds.push_back({"inflate_fuzz", "runs", Prefixed(0x83, Deflate(std::string(20000, 'x'), 9, Z_RLE))});
    seeds.push_back({"inflate_fuzz", "32k-back", Prefixed(0x04, Deflate(longBack, 9, Z_DEFAULT_STRATEGY))});
    seeds.push_back({"inflate_fuzz", "empty", std::string("\x00\x03\x00", 3)});

    legacyzip::ShrinkOptions clears;
    clears.clearEvery = 300;
    seeds.push_back({"unshrink_fuzz", "text", LegacyInput(0, text, legacyzip::Shrink(text))});
    seeds.push_back({"unshrink_fuzz", "partial-clears", LegacyInput(0, mixed, legacyzip::Shrink(mixed, clears))});

    // Bits 4 and 5 of the first byte pick the factor.
    for (int factor = 1; factor <= 4; ++factor) {
        const std::string& data = factor % 2 ? text : farBack;
        seeds.push_back(
            {"expand_fuzz", "factor-" + std::to_string(factor),
             LegacyInput(static_cast<std::uint8_t>((factor - 1) << 4), data, legacyzip::Reduce(data, factor))});
    }

    // Bits 1 and 2 of the first byte are the entry's flags: the variant.
    for (bool big : {false, true})
        for (bool literals : {false, true}) {
            const legacyzip::ImplodeOptions options{big, literals};
            const std::string& data = big ? farBack : mixed;
            seeds.push_back({"explode_fuzz", std::string(big ? "8k" : "4k") + (literals ? "-3-trees" : "-2-trees"),
                             LegacyInput(static_cast<std::uint8_t>(legacyzip::ImplodeFlags(options)), data,
                                         legacyzip::Implode(data, options))});
        }

    // What the detection reads from a self-extractor's stub: string 1, the offset.
    seeds.push_back({"pe_resources_fuzz", "pe32-offset.exe", test::BuildPeImage({.strings = {{1, u"30000"}}}).bytes});
    seeds.push_back(
        {"pe_resources_fuzz", "pe32plus-four-strings.exe",
         test::BuildPeImage(
             {.pe32Plus = true,
              .strings =
                  {{1, u"30000"}, {2, u"x"}, {3, u"Merovex"}, {4, u"12"}, {40, u"second block"}, {1, u"40000", 0x407}}})
             .bytes});

    const std::string readme = test::SampleText(2000, 26);
    seeds.push_back({"archive_run_fuzz", "realistic.zip", test::MakeRealisticArchive().bytes});
    seeds.push_back({"archive_run_fuzz", "encrypted-deflated.zip",
                     zipbuilder::BuildZip({{.name = "readme.txt",
                                            .data = readme,
                                            .method = 8,
                                            .packed = Deflate(readme, 9, Z_DEFAULT_STRATEGY),
                                            .password = "password"},
                                           {.name = "sub\\a.txt", .data = "stored", .dataDescriptor = true}})
                         .bytes});
    // A stub whose string 1 names its own size: where its archive starts.
    std::string stub = test::BuildPeImage({.strings = {{1, u"00000"}}}).bytes;
    const std::string size = std::to_string(stub.size());
    stub = test::BuildPeImage({.strings = {{1, std::u16string(size.begin(), size.end())}}}).bytes;
    seeds.push_back(
        {"archive_run_fuzz", "self-extractor.exe",
         zipbuilder::BuildZip({{.name = "a.txt", .data = readme}}, {.prefix = stub, .offsetsRelative = true}).bytes});
    seeds.push_back({"archive_run_fuzz", "legacy-methods.zip",
                     legacyzip::WriteZip({{.name = "s.txt", .data = text, .method = 1},
                                          {.name = "r.txt", .data = text, .method = 4},
                                          {.name = "i.bin", .data = mixed, .method = 6, .password = "password"}},
                                         7)});

    // WinZip AES with the target's password (AE-1 deflated, AE-2 stored), and
    // an archive behind a script whose offsets count from the archive.
    seeds.push_back(
        {"archive_run_fuzz", "aes.zip",
         zipbuilder::BuildZip({{.name = "readme.txt",
                                .data = readme,
                                .method = 8,
                                .packed = Deflate(readme, 9, Z_DEFAULT_STRATEGY),
                                .password = "password",
                                .aesStrength = 3,
                                .aesVersion = 1},
                               {.name = "b.txt", .data = "stored", .password = "password", .aesStrength = 1}})
             .bytes});
    seeds.push_back({"archive_run_fuzz", "script-prefix.zip",
                     zipbuilder::BuildZip({{.name = "a.txt", .data = readme}},
                                          {.prefix = "#!/bin/sh\nexit 0\n", .offsetsRelative = true})
                         .bytes});

    // A pattern, a NUL, a stored name.
    int pairs = 0;
    for (const char* pair : {"*.*|dir\\file.txt", "*.txt|readme.TXT", "a?c*.d*|abc.def", "*|..\\..\\up.txt",
                             "*.*|C:\\drive\\name", "s*\\*|sub\\x", "*.ini|.. \\. .\\mx.ini"}) {
        std::string bytes = pair;
        bytes[bytes.find('|')] = '\0';
        seeds.push_back({"wildcard_fuzz", "pair-" + std::to_string(++pairs), bytes});
    }
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mx_fuzz_seeds SEEDS_FOLDER\n");
        return 2;
    }
    int written = 0;
    for (const Seed& seed : Seeds()) {
        if (seed.bytes.size() <= 1) {
            std::fprintf(stderr, "%s/%s: the generator made nothing\n", seed.target.c_str(), seed.name.c_str());
            return 1;
        }
        const fs::path folder = fs::path(argv[1]) / seed.target;
        fs::create_directories(folder);
        std::ofstream out(folder / seed.name, std::ios::binary);
        out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "%s/%s: not written\n", seed.target.c_str(), seed.name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("wrote %d seeds\n", written);
    return 0;
}
