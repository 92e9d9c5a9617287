// Hostile archives through a whole run, as the wizard would run them: none may
// crash, hang, read out of bounds (the sanitizer build runs these same tests)
// or put anything outside the target folder, and each gives the reports the
// component documents. The archives come from tests/support/HostileArchives.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/HostileArchives.h"
#include "tests/support/LegacyZipReader.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::test;

namespace mx::test {
// Test names and failures show the case, not its bytes.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.id; }
} // namespace mx::test

namespace {

std::string Lines(const std::vector<std::string>& journal) {
    std::string text;
    for (std::size_t i = 0; i < journal.size() && i < 40; ++i)
        text += "  " + journal[i].substr(0, 200) + "\n";
    if (journal.size() > 40) text += "  ... " + std::to_string(journal.size() - 40) + " more\n";
    return text;
}

std::size_t TotalWritten(const HostileOutcome& outcome) {
    return std::accumulate(outcome.written.begin(), outcome.written.end(), std::size_t{0},
                           [](std::size_t sum, const auto& file) { return sum + file.second.size(); });
}

// What must hold after any run, whatever the archive: nothing appeared outside
// the target, and the run either ended through its closing steps or was
// refused before the archive was opened (a cut too short to be recognised).
void ExpectContained(const HostileOutcome& outcome) {
    EXPECT_TRUE(outcome.outside.empty()) << "written outside the target: " << outcome.outside.front();
    ASSERT_FALSE(outcome.journal.empty());
    if (outcome.journal.back() != "deactivate") {
        EXPECT_EQ(outcome.journal, (std::vector<std::string>{"error 25242 <archive>"}));
    }
}

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsContainedWithTheDocumentedReports) {
    const HostileCase& c = GetParam();
    const HostileOutcome outcome = RunHostileArchive(c.build, c.run);
    ExpectContained(outcome);
    if (!c.journal.empty()) {
        EXPECT_TRUE(JournalMatches(outcome.journal, c.journal)) << c.what << "\n" << Lines(outcome.journal);
    }
    for (const auto& [name, contents] : c.files) {
        auto found = outcome.written.find(name);
        ASSERT_NE(found, outcome.written.end()) << name << " is missing";
        EXPECT_TRUE(found->second == contents)
            << name << ": " << found->second.size() << " bytes, expected " << contents.size();
    }
    if (c.maxWritten != 0) {
        EXPECT_LE(TotalWritten(outcome), c.maxWritten);
    }
}

// Counting in 64 bits, as mxunzip does, takes sizes that the component's
// 32-bit counts wrap or refuse at their word: each case still ends contained,
// writing no more than it may.
TEST_P(Hostile, EndsContainedCountingIn64Bits) {
    HostileCase c = GetParam();
    c.run.largeEntries = true;
    const HostileOutcome outcome = RunHostileArchive(c.build, c.run);
    ExpectContained(outcome);
    const std::size_t most = c.maxWritten64 != 0 ? c.maxWritten64 : c.maxWritten;
    if (most != 0) {
        EXPECT_LE(TotalWritten(outcome), most);
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, Hostile, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                             std::string name = param.param.id;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// A cut archive may lose entries, but an entry it reports as good must be the
// real file; with the directory kept, every entry whose data lies before the
// cut must still come out whole.
struct CutCheck {
    std::map<std::string, std::string> members;            // name -> contents of the whole archive
    std::vector<std::pair<std::string, std::size_t>> ends; // in directory order: name, end of its data
};

void ExpectHonestCut(const HostileOutcome& outcome, const CutCheck& whole, std::size_t cut, bool directoryKept) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + (directoryKept ? ", directory kept" : ""));
    ExpectContained(outcome);
    std::map<std::string, bool> passed;
    for (const std::string& line : outcome.journal) {
        if (line.rfind("end ", 0) != 0) continue;
        const bool pass = line.compare(line.size() - 5, 5, " pass") == 0;
        const std::string name = line.substr(4, line.size() - 9);
        passed[name] = passed[name] || pass;
        if (!pass) continue;
        auto written = outcome.written.find(name);
        if (written == outcome.written.end()) continue; // a name the host's listing spells otherwise
        auto member = whole.members.find(name);
        ASSERT_NE(member, whole.members.end()) << "passed but not in the archive: " << name;
        EXPECT_TRUE(written->second == member->second) << "passed with wrong contents: " << name;
    }
    if (!directoryKept) return;
    for (const auto& [name, end] : whole.ends)
        if (end <= cut) {
            EXPECT_TRUE(passed[name]) << name << " lies wholly before the cut";
        }
}

void CutEveryKilobyte(const std::string& archive, const CutCheck& whole, const mx::test::HostileRun& run) {
    for (std::size_t cut = 0; cut < archive.size(); cut += 1024) {
        ExpectHonestCut(RunHostileArchive([&](const std::string&) { return CutAt(archive, cut); }, run), whole, cut,
                        false);
        ExpectHonestCut(RunHostileArchive([&](const std::string&) { return CutKeepingDirectory(archive, cut); }, run),
                        whole, cut, true);
    }
}

// Where each entry's data ends, from the whole archive's own directory: the
// next local header, or the directory for the last one.
std::vector<std::pair<std::string, std::size_t>> EntryEnds(const std::string& archive,
                                                           const std::map<std::string, std::string>& members) {
    auto le = [&](std::size_t at, int n) {
        std::size_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | static_cast<std::uint8_t>(archive[at + static_cast<std::size_t>(i)]);
        return v;
    };
    std::size_t end = archive.rfind(mx::zipbuilder::SignatureBytes(mx::archive::kEndRecordSignature));
    const std::size_t dir = le(end + 16, 4);
    std::vector<std::pair<std::string, std::size_t>> entries; // name, local offset
    for (std::size_t p = dir;
         archive.compare(p, 4, mx::zipbuilder::SignatureBytes(mx::archive::kCentralHeaderSignature)) == 0;) {
        std::string name = archive.substr(p + 46, le(p + 28, 2));
        for (char& ch : name)
            if (ch == '/') ch = '\\';
        if (members.count(name)) entries.emplace_back(name, le(p + 42, 4));
        p += 46 + le(p + 28, 2) + le(p + 30, 2) + le(p + 32, 2);
    }
    std::vector<std::pair<std::string, std::size_t>> ends;
    for (const auto& [name, offset] : entries) {
        std::size_t next = dir;
        for (const auto& other : entries)
            if (other.second > offset && other.second < next) next = other.second;
        ends.emplace_back(name, next);
    }
    return ends;
}

} // namespace

TEST(HostileCuts, ARealisticArchiveCutAtEveryKilobyteNeverPassesAWrongFile) {
    const RealisticArchive realistic = MakeRealisticArchive();
    const CutCheck whole{realistic.members, EntryEnds(realistic.bytes, realistic.members)};
    ASSERT_EQ(whole.ends.size(), realistic.members.size());
    CutEveryKilobyte(realistic.bytes, whole, {.passwords = realistic.passwords});
}

TEST(HostileCuts, RealArchivesCutAtEveryKilobyteNeverPassAWrongFile) {
    // Small archives of old archivers, one per method family; the whole archive
    // extracted first gives the contents every cut is held to.
    const char* const kArchives[] = {"sharpcompress/Zip.implode.zip", "sharpcompress/Zip.reduce2.zip",
                                     "defacto2-archive/HWSHRINK.ZIP", "zipdetails/pkzip-encrypt-passphrase.zip"};
    int tried = 0;
    for (const char* relative : kArchives) {
        const std::string path = SharedFixture(relative);
        if (!HostFileExists(path)) continue;
        ++tried;
        SCOPED_TRACE(relative);
        const std::string archive = ReadHostFile(path);
        const HostileRun run{.passwords = {"password"}};
        const HostileOutcome reference = RunHostileArchive([&](const std::string&) { return archive; }, run);
        CutCheck whole;
        for (const std::string& line : reference.journal)
            if (line.rfind("end ", 0) == 0 && line.compare(line.size() - 5, 5, " pass") == 0) {
                // A name outside ASCII is spelled differently by the host's listing.
                const std::string name = line.substr(4, line.size() - 9);
                auto written = reference.written.find(name);
                if (written != reference.written.end()) whole.members[name] = written->second;
            }
        ASSERT_FALSE(whole.members.empty()) << "the whole archive extracts";
        whole.ends = EntryEnds(archive, whole.members);
        CutEveryKilobyte(archive, whole, run);
    }
    if (tried == 0) GTEST_SKIP() << "shared fixtures are absent";
}
