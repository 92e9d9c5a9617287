// WinZip AES entries: every strength and both versions open with the right
// password, the password's check value picks among several, and a wrong
// password, an altered authentication code, altered data and (AE-1) an
// altered CRC are four different outcomes, each told for what it is.
#include <gtest/gtest.h>

#include <sstream>

#include "archive/UnZIP.h"
#include "archive/decoders/AesDecryption.h"
#include "mxunzip/UnzipCommand.h"
#include "tests/support/ZipRun.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::archive;
using mx::test::ZipRun;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::ZipEntrySpec;
using Journal = std::vector<std::string>;

namespace {

// Appends numbered lines until there are at least n characters, then cuts to exactly n. The text
// compresses well and has a known length.
std::string CompressibleText(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += "line " + std::to_string(i) + " of a file that compresses\n";
    s.resize(n);
    return s;
}

// Every entry uses the password "secret"; the strength and version go to the builder as given.
ZipEntrySpec AesEntry(const std::string& name, const std::string& data, std::uint8_t strength, std::uint16_t version) {
    return {.name = name, .data = data, .password = "secret", .aesStrength = strength, .aesVersion = version};
}

// Where the packed data of the archive's first entry starts.
std::size_t FirstDataStart(const std::string& bytes) {
    auto le16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                                   << 8);
    };
    // The 30-byte fixed local header is followed by the name and the extra field, whose
    // little-endian lengths sit at bytes 26 and 28. For example, a 5-byte name and a 10-byte extra
    // field give 45.
    return 30 + le16(26) + le16(28);
}

struct MxunzipTold {
    int status;
    std::string err;
    std::string out;
};

// Writes the bytes to a temporary a.zip and runs the unzip command in test mode with exactly one
// password. Returns its status and everything it wrote to both streams.
MxunzipTold TestWithMxunzip(const std::string& bytes, const std::string& password) {
    mx::test::TempFolder dir;
    dir.WriteFile("a.zip", bytes);
    mx::unzip::Options options;
    options.mode = mx::unzip::Mode::Test;
    options.archive = dir.HostPath() + "/a.zip";
    options.passwords = {password};
    std::ostringstream out, err;
    mx::unzip::Console console{out, err, nullptr};
    const int status = mx::unzip::RunUnzipCommand(options, console);
    return {status, err.str(), out.str()};
}

} // namespace

TEST(AesEntries, EveryStrengthAndVersionOpensWithItsPasswordStoredOrDeflated) {
    const std::string small = "a few bytes\n";
    const std::string large = CompressibleText(200000); // several reads, a part block at the end
    for (std::uint8_t strength : {1, 2, 3}) {
        for (std::uint16_t version : {1, 2}) {
            // 64 + 64 * strength names the key size, so strengths 1, 2 and 3 read AES-128, AES-192
            // and AES-256.
            const std::string what = "AES-" + std::to_string(64 + 64 * strength) + ", AE-" + std::to_string(version);
            ZipRun r;
            r.z.Passwords().push_back("secret");
            r.Prepare(BuildZip({AesEntry("small.txt", small, strength, version),
                                AesEntry("large.txt", large, strength, version),
                                AesEntry("empty.txt", "", strength, version)})
                          .bytes);
            // Each entry must be begun with its 1-based number and passed, in archive order; the
            // empty entry is included.
            EXPECT_EQ(r.Extract(),
                      (Journal{"activate", "begin small.txt 1", "end small.txt pass", "begin large.txt 2",
                               "end large.txt pass", "begin empty.txt 3", "end empty.txt pass", "deactivate"}))
                << what;
            EXPECT_EQ(r.Out("small.txt"), small) << what;
            EXPECT_EQ(r.Out("large.txt"), large) << what;
            EXPECT_EQ(r.Out("empty.txt"), "") << what;
        }
    }
}

TEST(AesEntries, ThePasswordsCheckValuePicksTheOneThatFits) {
    ZipRun r;
    for (const char* p : {"first", "second", "secret", "last"})
        r.z.Passwords().push_back(p);
    // Only the third of the four passwords fits. The journal still shows one begin and one pass,
    // so no wrong password appears as a failed attempt.
    r.Prepare(BuildZip({AesEntry("a.txt", "alpha\n", 3, 2)}).bytes);
    EXPECT_EQ(r.Extract(), (Journal{"activate", "begin a.txt 1", "end a.txt pass", "deactivate"}));
    EXPECT_EQ(r.Out("a.txt"), "alpha\n");
}

TEST(AesEntries, AWrongPasswordAlteredCodeAlteredDataAndAlteredCrcAreToldApart) {
    const std::string data = CompressibleText(5000);
    const std::string ae1 = BuildZip({AesEntry("f.txt", data, 3, 1)}).bytes;
    const std::string ae2 = BuildZip({AesEntry("f.txt", data, 3, 2)}).bytes;
    const std::size_t start = FirstDataStart(ae2);
    // Skips the 16 salt bytes and the 2 check bytes, then data.size() bytes of data, to land on
    // the authentication code; code + 9 then flips a bit inside it.
    const std::size_t code = start + 16 + 2 + data.size(); // salt, check value, data
    // Takes the archive by value and returns a copy with the lowest bit of one byte flipped.
    auto altered = [](std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 1);
        return bytes;
    };
    std::string crcAltered = ae1;
    // Flips the same bit of the CRC in the local header (offset 14) and in the central record (16
    // bytes in), so both copies agree and only the check against the data can fail.
    crcAltered[14] = static_cast<char>(crcAltered[14] ^ 1);
    const std::size_t central = crcAltered.find(std::string("PK\x01\x02", 4));
    crcAltered[central + 16] = static_cast<char>(crcAltered[central + 16] ^ 1);
    // Each case gives the expected status and a phrase the unzip command must print. An empty
    // phrase means the error stream must stay empty, as for the last case, where AE-2 stores no
    // CRC and the flipped byte 14 goes unnoticed.
    struct Case {
        const char* what;
        std::string bytes;
        const char* password;
        int status;
        const char* told; // in what mxunzip says of f.txt
    } cases[] = {
        {"right password", ae2, "secret", mx::unzip::kAllWell, ""},
        {"wrong password", ae2, "Secret", mx::unzip::kWrongPassword, "incorrect password"},
        {"altered code", altered(ae2, code + 9), "secret", mx::unzip::kEntryDamaged, "authentication code"},
        {"altered data", altered(ae2, start + 18 + 100), "secret", mx::unzip::kEntryDamaged, "authentication code"},
        {"AE-1 with an altered CRC", crcAltered, "secret", mx::unzip::kEntryDamaged, "File fails CRC check"},
        {"AE-2 with an altered CRC (it stores none)", altered(ae2, 14), "secret", mx::unzip::kAllWell, ""},
    };
    for (const Case& c : cases) {
        const MxunzipTold told = TestWithMxunzip(c.bytes, c.password);
        EXPECT_EQ(told.status, c.status) << c.what << "\n" << told.err;
        // A first character of '\0' marks the cases with no phrase.
        if (*c.told != '\0') {
            EXPECT_NE(told.err.find(c.told), std::string::npos) << c.what << "\n" << told.err;
        } else {
            EXPECT_EQ(told.err, "") << c.what;
        }
    }
}

TEST(AesEntries, AnAesEntryWithoutAValidFieldIsRefusedAsWhatItIs) {
    ZipEntrySpec odd = AesEntry("odd.txt", "o", 3, 2);
    // Strength 0 with the AES method and the encrypted flag (bit 0 of flags) makes an entry whose
    // AES field is not valid. The packed bytes are written directly and no password is given. The
    // command must report it as unsupported and name AES.
    odd.aesStrength = 0;
    odd.method = kAesMethod;
    odd.packed = "0123456789012345678901234567";
    odd.password.clear();
    odd.flags = 1;
    const MxunzipTold told = TestWithMxunzip(BuildZip({odd}).bytes, "secret");
    EXPECT_EQ(told.status, mx::unzip::kUnsupported) << told.err;
    EXPECT_NE(told.err.find("AES"), std::string::npos) << told.err;
}
