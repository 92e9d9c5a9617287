#pragma once
// Hostile archives, every one made here by code from a short description (no
// binary files): broken directories, lying sizes, names aimed outside the
// target, every method number, damaged compressed streams, and cuts through a
// realistic archive. Each case also says what a run over it must report, and
// RunHostileArchive runs one the way the wizard would and reads back what it
// left, so the tests and the measuring program judge the same thing.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mx::test {

// How the owner answers during the run.
struct HostileRun {
    std::vector<std::string> passwords;
    bool askPassword = false; // OnGetPassword assigned; it declines at once
    bool skipAll = false;     // OnBegin declines every entry
    // Counts in 64 bits, as mxunzip reads (TZipCommon::LargeEntries).
    bool largeEntries = false;
    // Called just before and just after the run itself, for measuring it apart
    // from making the archive and reading back the results.
    std::function<void()> beforeExtract, afterExtract;
};

struct HostileCase {
    std::string id;   // short and stable: names the test and the report's row
    std::string what; // what is hostile about it
    // Makes the archive. around: the folder (program form, final "\") that will
    // hold the archive and the target, for names aimed at it.
    std::function<std::string(const std::string& around)> build;
    HostileRun run;
    // The events the run must give (see JournalMatches); empty when only the
    // safety checks apply. Paths are relative to the target, and the archive's
    // own path reads "<archive>".
    std::vector<std::string> journal;
    // Files that must be below the target afterwards, with their contents.
    std::map<std::string, std::string> files;
    // When not 0: the most bytes the run may write in all, where a size field
    // lies about how much there is.
    std::size_t maxWritten = 0;
    // The same where a run counts in 64 bits, when it differs: sizes the
    // 32-bit counts wrap below 0 are then taken as they are.
    std::size_t maxWritten64 = 0;
};

std::vector<HostileCase> HostileCases();

// What a run left behind.
struct HostileOutcome {
    std::vector<std::string> journal;
    // Everything below the target: relative name ("\" separated) to contents.
    std::map<std::string, std::string> written;
    // Files and folders that appeared anywhere else in the surrounding folder.
    std::vector<std::string> outside;
    std::size_t archiveSize = 0;
};

// Runs one archive in a fresh temporary folder: the archive sits in
// around\in\, the target is around\a\b\c\d\out\, five levels down, so a name
// that climbs out or names an absolute place aimed at around lands where the
// check sees it.
HostileOutcome RunHostileArchive(const std::function<std::string(const std::string& around)>& build,
                                 const HostileRun& run = {});

// Expected lines match actual ones in order. An expected line "..." stands for
// any number of lines, and an expected line ending in " *" matches any line
// that starts with what comes before the "*".
bool JournalMatches(const std::vector<std::string>& actual, const std::vector<std::string>& expected);

// Data as one final deflate block with the fixed codes.
std::string DeflateFixed(const std::string& data);

// A small product as an archiver would pack it: stored, deflated, shrunk,
// reduced and imploded entries, an encrypted one, a folder, a data descriptor
// and an archive nested inside (whose own end record a cut can expose).
struct RealisticArchive {
    std::string bytes;
    std::map<std::string, std::string> members; // extracted name -> contents
    std::vector<std::string> passwords;
};
RealisticArchive MakeRealisticArchive();

// The first size bytes of an archive.
std::string CutAt(const std::string& archive, std::size_t size);
// The first size bytes followed by the archive's own central directory and end
// record, moved there: a cut that leaves the directory readable, so every entry
// is reached with its data cut short or missing.
std::string CutKeepingDirectory(const std::string& archive, std::size_t size);

} // namespace mx::test
