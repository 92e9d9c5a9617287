// Entries and archives past 4 GB (disk images, backups): mxunzip reads them
// whole, with Info-ZIP unzip, 7-Zip and Python's zipfile as controls, and
// the wizard's component still refuses what its 32-bit counts cannot hold.
// The archives are made here (LargeArchives.h): a stored entry is a hole of
// a sparse file and a deflated one a few MB, so the tests need little disk,
// except extracting the deflated entry, which writes its 4.3 GB. Each test
// skips, saying so, where the temporary folder's drive lacks the room.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/Messages.h"
#include "archive/UnZIP.h"
#include "mxunzip/ExitStatus.h"
#include "tests/oracle/LargeArchives.h"
#include "tests/oracle/OracleSupport.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using mx::test::HaveTool;
using mx::test::LargeArchive;
using mx::test::LargeEntrySpec;
using mx::test::MxUnzipResult;
using mx::test::Quote;
using mx::test::RunMxUnzip;
using mx::test::Shell;
using mx::test::TempFolder;
using mx::test::WriteLargeArchive;

namespace {

// Past 4 GiB by 300 MiB: every 32-bit count wraps on it, signed or not.
constexpr std::uint64_t kLarge = (std::uint64_t{4} << 30) + (std::uint64_t{300} << 20);
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A drive that keeps no holes would take a sparse archive's whole size.
bool Room(const TempFolder& dir, std::uint64_t bytes) {
    std::error_code ec;
    const fs::space_info space = fs::space(dir.HostPath(), ec);
    return !ec && space.available >= bytes;
}

// What a command prints, through a file in dir.
std::string Capture(const TempFolder& dir, const std::string& commandLine) {
    const std::string file = dir.HostPath() + "/printed.txt";
    Shell(commandLine + " > " + Quote(file) + " 2>&1");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(file);
    return text.str();
}

// The line of a listing that names name (as its last word).
std::string LineOf(const std::string& listing, const std::string& name) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0 &&
            (line.size() == name.size() || line[line.size() - name.size() - 1] == ' '))
            return line;
    return {};
}

bool HasWord(const std::string& line, const std::string& word) {
    std::istringstream words(line);
    for (std::string w; words >> w;)
        if (w == word) return true;
    return false;
}

void PutByte(const std::string& hostPath, std::uint64_t at, char byte) {
    std::fstream file(hostPath, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(byte);
}

std::uint32_t CrcOfFile(const std::string& hostPath, std::uint64_t& size) {
    std::ifstream in(hostPath, std::ios::binary);
    std::vector<char> buffer(1 << 22);
    uLong crc = 0;
    size = 0;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(in.gcount()));
        size += static_cast<std::uint64_t>(in.gcount());
    }
    return static_cast<std::uint32_t>(crc);
}

// A stored entry of 4.3 GB, then two small ones whose headers, data and the
// directory all lie past 4 GiB.
const std::vector<LargeEntrySpec> kPast4GiB = {
    {.name = "big.bin", .zeros = kLarge},
    {.name = "small.txt", .data = "hello\n"},
    {.name = "d/tail.txt", .data = "tail\n"},
};

} // namespace

TEST(LargeArchives, AStoredEntryPast4GiBIsReadToItsLastByte) {
    TempFolder dir;
    if (!Room(dir, 5 * kGiB)) GTEST_SKIP() << "less than 5 GB free in " << dir.HostPath();
    const std::string archive = dir.HostPath() + "/past4g.zip";
    const LargeArchive made = WriteLargeArchive(archive, kPast4GiB);
    // A position that wraps at 2^32 reads zeros of the hole as well as the
    // true one would: only a byte that is not zero there tells them apart.
    const std::uint64_t past4GiB = made.dataOffsets[0] + (std::uint64_t{4} << 30) + 1000;
    struct Case {
        const char* what;
        char byte;
        int status;
        const char* summary;
    } cases[] = {
        {"as written", '\0', mx::unzip::kAllWell, "3 entries tested OK, 0 failed"},
        {"a byte past 4 GiB changed", '\x01', mx::unzip::kEntryDamaged, "2 entries tested OK, 1 failed"},
    };
    for (const Case& c : cases) {
        PutByte(archive, past4GiB, c.byte);
        for (const char* threads : {"1", "2"}) {
            const MxUnzipResult r = RunMxUnzip({"-t", "--threads", threads, archive});
            EXPECT_EQ(r.status, c.status) << c.what << ", " << threads << " thread(s)\n" << r.out << r.err;
            EXPECT_NE(r.out.find(c.summary), std::string::npos) << c.what << "\n" << r.out;
            if (c.byte != '\0') {
                EXPECT_NE(r.err.find("big.bin: File fails CRC check"), std::string::npos) << r.err;
            }
        }
        if (c.byte == '\0' && HaveTool("7z")) {
            EXPECT_EQ(Shell("7z t " + Quote(archive) + " > /dev/null"), 0) << "7-Zip finds the archive damaged";
        }
    }
    // The small entries are found where the 64-bit offsets say.
    const MxUnzipResult piped = RunMxUnzip({"-p", archive, "small.txt", "d/tail.txt"});
    EXPECT_EQ(piped.status, mx::unzip::kAllWell) << piped.err;
    EXPECT_EQ(piped.out, "hello\ntail\n");
}

TEST(LargeArchives, ADirectoryPast4GiBListsTheTrueSizes) {
    TempFolder dir;
    if (!Room(dir, 5 * kGiB)) GTEST_SKIP() << "less than 5 GB free in " << dir.HostPath();
    const std::string archive = dir.HostPath() + "/past4g.zip";
    WriteLargeArchive(archive, kPast4GiB);
    const std::string total = std::to_string(kLarge + 11);
    const std::string bigSize = std::to_string(kLarge);
    const MxUnzipResult listed = RunMxUnzip({"-l", archive});
    const MxUnzipResult verbose = RunMxUnzip({"-v", archive});
    for (const MxUnzipResult* r : {&listed, &verbose}) {
        ASSERT_EQ(r->status, mx::unzip::kAllWell) << r->err;
        const std::string big = LineOf(r->out, "big.bin");
        // Length and packed size, both past 4 GiB.
        EXPECT_EQ(big.substr(0, big.find("big.bin")).find(bigSize), 0u) << big;
        EXPECT_NE(big.find(bigSize, big.find(bigSize) + 1), std::string::npos) << big;
        EXPECT_EQ(r->out.rfind("\n" + total), r->out.rfind('\n', r->out.size() - 2)) << r->out;
    }
    EXPECT_NE(LineOf(verbose.out, "big.bin").find(" 0% "), std::string::npos) << verbose.out;
    // What other tools read of the same directory.
    struct Oracle {
        const char* tool;
        std::string command;
    } oracles[] = {
        {"unzip", "unzip -l " + Quote(archive)},
        {"7z", "7z l " + Quote(archive)},
        {"python3",
         "python3 -c 'import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.file_size, "
         "i.filename)' " +
             Quote(archive)},
    };
    int ran = 0;
    for (const Oracle& o : oracles) {
        if (!HaveTool(o.tool)) continue;
        ++ran;
        const std::string out = Capture(dir, o.command);
        EXPECT_TRUE(HasWord(LineOf(out, "big.bin"), bigSize)) << o.tool << ":\n" << out;
        EXPECT_TRUE(HasWord(LineOf(out, "small.txt"), "6")) << o.tool << ":\n" << out;
        EXPECT_TRUE(HasWord(LineOf(out, "d/tail.txt"), "5")) << o.tool << ":\n" << out;
    }
    if (ran == 0) GTEST_SKIP() << "none of unzip, 7z and python3 is installed";
}

TEST(LargeArchives, ADeflatedEntryPast4GiBExtractsWhole) {
    TempFolder dir;
    // The file lands whole: its 4.3 GB and the archive's few MB.
    if (!Room(dir, kLarge + kGiB)) GTEST_SKIP() << "less than 5.3 GB free in " << dir.HostPath();
    const std::string archive = dir.HostPath() + "/zeros.zip";
    const LargeArchive made = WriteLargeArchive(archive, {{.name = "zeros.bin", .zeros = kLarge, .deflated = true}});
    ASSERT_LT(made.size, std::uint64_t{16} << 20) << "zeros deflate to a few MB";
    const MxUnzipResult tested = RunMxUnzip({"-t", archive});
    EXPECT_EQ(tested.status, mx::unzip::kAllWell) << tested.out << tested.err;
    const MxUnzipResult extracted = RunMxUnzip({"-o", "-q", archive, "-d", dir.HostPath() + "/out"});
    ASSERT_EQ(extracted.status, mx::unzip::kAllWell) << extracted.err;
    std::uint64_t size = 0;
    EXPECT_EQ(CrcOfFile(dir.HostPath() + "/out/zeros.bin", size), made.crcs[0]);
    EXPECT_EQ(size, kLarge);
}

// The wizard's component keeps its documented 32-bit fields: an entry past
// them fails whole with its message, an archive past 2 GB is not one it
// reads. The same component told LargeEntries reads them, its percentages
// of the run rising to 100 where its 32-bit counts of it would wrap.
TEST(LargeArchives, TheWizardsComponentRefusesWhatItsCountsCannotHold) {
    TempFolder dir;
    if (!Room(dir, 5 * kGiB)) GTEST_SKIP() << "less than 5 GB free in " << dir.HostPath();
    WriteLargeArchive(dir.HostPath() + "/zeros.zip", {{.name = "zeros.bin", .zeros = kLarge, .deflated = true}});
    WriteLargeArchive(dir.HostPath() + "/past4g.zip", kPast4GiB);
    EXPECT_EQ(mx::archive::MessageText(mx::archive::msgBeyondLimits), "Entry too large for this program (Zip64)");
    struct Case {
        const char* archive;
        bool large;
        std::vector<std::string> journal;
    } cases[] = {
        {"zeros.zip", false, {"error 26602 zeros.bin"}},
        {"past4g.zip", false, {"error 25242"}},
        {"zeros.zip", true, {"begin zeros.bin", "end zeros.bin pass"}},
        {"past4g.zip",
         true,
         {"begin big.bin", "end big.bin pass", "begin small.txt", "end small.txt pass", "begin tail.txt",
          "end tail.txt pass"}},
    };
    for (const Case& c : cases) {
        mx::archive::TUnZIP z;
        z.LargeEntries = c.large;
        z.SetArchiveFile(dir / c.archive);
        z.SetExtractDir(dir / "out");
        z.SetFileSpec(mx::archive::TStringList{"*.*"}); // as the wizard's form stores it
        z.TestOnly = true;
        std::vector<std::string> journal;
        z.OnError = [&](mx::archive::TZipCommon*, const std::string& fn, const std::string&, const std::string&,
                        std::int32_t code) {
            const std::string name = fn.substr(fn.find_last_of('\\') + 1);
            journal.push_back("error " + std::to_string(code) + (name == c.archive ? "" : " " + name));
        };
        z.OnBegin = [&](mx::archive::TZipCommon*, const std::string& fn, std::int32_t, bool&) {
            journal.push_back("begin " + fn.substr(fn.find_last_of('\\') + 1));
        };
        z.OnEnd = [&](mx::archive::TZipCommon*, const std::string& fn, bool pass) {
            journal.push_back("end " + fn.substr(fn.find_last_of('\\') + 1) + (pass ? " pass" : " fail"));
        };
        std::vector<int> percents;
        z.OnProgress = [&](mx::archive::TZipCommon*, std::uint8_t percent) { percents.push_back(percent); };
        z.ExtractFiles();
        EXPECT_EQ(journal, c.journal) << c.archive << (c.large ? " with LargeEntries" : "");
        if (!c.large) continue;
        ASSERT_GE(percents.size(), 10u) << c.archive << ": in steps of 10%";
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << c.archive;
        EXPECT_EQ(percents.back(), 100) << c.archive;
    }
}
