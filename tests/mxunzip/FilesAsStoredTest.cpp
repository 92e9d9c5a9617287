// What lands on disk when mxunzip extracts an entry, as the program runs it
// (names as the host allows them): the stored Unix mode, links as links, the
// times of the extra fields, folders dated once their files are written, and
// names with every character the host takes. Each row on one thread and on
// two; the Windows rows run under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "mxunzip/UnzipCommand.h"
#include "platform/HostPaths.h"
#include "tests/support/ProgramNames.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace mx::unzip;
using namespace mx::zipbuilder;
namespace fs = std::filesystem;

namespace {

// A UTF-8 name as a path of the host's file system.
fs::path HostFs(const std::string& utf8) {
    // Reinterpreting the bytes as char8_t makes fs::path read them as UTF-8 rather than in the
    // narrow native encoding, which on Windows is the ANSI code page.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Converts a file-clock time to whole seconds since the system clock's epoch. It is used only in
// the Windows branch, hence maybe_unused.
[[maybe_unused]] std::int64_t Seconds(fs::file_time_type t) {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(t).time_since_epoch())
        .count();
}

// Absent means nothing may stand at the name, not even a link.
enum class LandedKind { File, Link, Folder, Absent };

// What must stand at a name below the target after the run.
struct Landed {
    std::string name; // UTF-8, "/" separated
    LandedKind kind = LandedKind::File;
    // Compared byte for byte: a file's whole contents, or a link's target exactly as stored.
    std::string text = {};                     // a file's contents, a link's target
    // Left empty, the mode is not checked.
    std::optional<unsigned> mode = {};         // permission bits (Linux)
    // Left empty, the time is not checked.
    std::optional<std::int64_t> modified = {}; // seconds since 1970, UTC
};

// Returns an empty string when the path matches. A wrong kind, target or contents ends the check
// with one line; mode and time mismatches each add a line. symlink_status is used so that a link
// is judged itself, not by its target.
std::string CheckLanded(const fs::path& out, const Landed& l) {
    const fs::path p = out / HostFs(l.name);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(p, ec);
    switch (l.kind) {
    // Because the status comes from symlink_status, a dangling link still counts as present.
    case LandedKind::Absent: return fs::exists(status) ? l.name + " is there\n" : "";
    case LandedKind::Link:
        if (!fs::is_symlink(status)) return l.name + " is no link\n";
        // A relative target such as "../lib/libz.so" must come back unchanged, not resolved.
        if (fs::read_symlink(p, ec).string() != l.text) return l.name + " points elsewhere\n";
        break;
    case LandedKind::Folder:
        if (!fs::is_directory(status)) return l.name + " is no folder\n";
        break;
    case LandedKind::File: {
        if (!fs::is_regular_file(status)) return l.name + " is no file\n";
        std::ifstream in(p, std::ios::binary);
        // The whole file is read in binary mode, so line endings are compared as written.
        if (std::string(std::istreambuf_iterator<char>(in), {}) != l.text) return l.name + " holds something else\n";
        break;
    }
    }
    std::string wrong;
#ifndef _WIN32
    // lstat describes the path itself, so a link's own data is read, not its target's.
    struct stat st {};
    lstat(p.c_str(), &st);
    // Only the low twelve bits (permissions plus setuid, setgid, sticky) are compared; the file
    // type bits are masked off. std::oct stays set, so both numbers print in octal.
    if (l.mode && (st.st_mode & 07777) != *l.mode) {
        std::ostringstream s;
        s << l.name << " has mode " << std::oct << (st.st_mode & 07777) << ", not " << *l.mode << "\n";
        wrong += s.str();
    }
    // Only whole seconds are compared; nanoseconds are ignored.
    if (l.modified && st.st_mtim.tv_sec != *l.modified)
        wrong +=
            l.name + " is dated " + std::to_string(st.st_mtim.tv_sec) + ", not " + std::to_string(*l.modified) + "\n";
#else
    // Windows has no lstat, so the time comes from last_write_time through Seconds.
    if (l.modified && Seconds(fs::last_write_time(p, ec)) != *l.modified)
        wrong += l.name + " is dated " + std::to_string(Seconds(fs::last_write_time(p, ec))) + "\n";
#endif
    return wrong;
}

// status is the exit code expected from RunUnzipCommand. said, when non-empty, must appear in
// stderr. options holds switch names that RunLandingRows maps onto Options.
struct LandingRow {
    const char* what;
    std::vector<ZipEntrySpec> entries;
    std::vector<Landed> landed;
    int status = 0;
    const char* said = ""; // in stderr
    std::vector<std::string> options = {};
};

// Each row is run twice, with one job and with two, each time in a fresh temporary folder. The run
// always overwrites and writes into "out", and every Landed is checked there, so a row holds
// whatever the thread count.
void RunLandingRows(const std::vector<LandingRow>& rows) {
    mx::test::ProgramNames names;
    for (const LandingRow& row : rows) {
        for (int jobs : {1, 2}) {
            mx::test::TempFolder dir;
            dir.WriteFile("a.zip", BuildZip(row.entries).bytes);
            Options options;
            options.overwrite = Overwrite::Always;
            options.archive = dir.HostPath() + "/a.zip";
            options.targetFolder = dir.HostPath() + "/out";
            options.jobs = jobs;
            // Only "--unsafe-links-as-files" is recognised; any other string is silently ignored.
            for (const std::string& o : row.options)
                if (o == "--unsafe-links-as-files") options.linksAsFiles = true;
            std::ostringstream out, err;
            Console console{out, err, nullptr};
            EXPECT_EQ(RunUnzipCommand(options, console), row.status) << row.what << " -j " << jobs << "\n" << err.str();
            // An empty said skips the stderr check.
            if (*row.said) {
                EXPECT_NE(err.str().find(row.said), std::string::npos) << row.what << ": " << err.str();
            }
            std::string wrong;
            for (const Landed& l : row.landed)
                wrong += CheckLanded(fs::path(dir.HostPath()) / "out", l);
            EXPECT_EQ(wrong, "") << row.what << " -j " << jobs << "\n" << out.str() << err.str();
        }
    }
}

// The local header's Unix time field carries the last access too; the central one only the change.
ZipEntrySpec Dated(ZipEntrySpec e, std::uint32_t modified, std::uint32_t accessed) {
    // The central copy gets only the modification time, so a reader taking the central field would
    // still find the right date but no access time.
    e.extra = UnixTimeField(3, {modified, accessed});
    e.centralExtra = UnixTimeField(3, {modified});
    return e;
}

#ifndef _WIN32
// Sets the time zone for the process while it lives (under Wine the zone is
// the system's, whatever the process sets).
struct TimeZone {
    // saved stays empty when TZ was unset, which keeps "unset" apart from "set to an empty string"
    // on restore.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved = old;
        Set(zone);
    }
    // Puts back the earlier TZ, or removes it if there was none.
    ~TimeZone() { Set(saved ? saved->c_str() : nullptr); }
    static void Set(const char* zone) {
        if (zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        // tzset makes the C library reread TZ, so later local-time conversions in this process use
        // the new zone.
        tzset();
    }
    std::optional<std::string> saved;
};
#endif

constexpr std::uint32_t k2020 = 1577937906; // 2020-01-02 04:05:06 UTC
// The DOS packing of the same moment: year minus 1980 (40) from bit 25, month 1 from bit 21, day 2
// from bit 16, hour 4 from bit 11, minute 5 from bit 5, and seconds halved (6/2 = 3) in the low
// bits.
[[maybe_unused]] constexpr std::uint32_t kDos2020 = (40u << 25) | (1u << 21) | (2u << 16) | (4u << 11) | (5u << 5) | 3u;

} // namespace

TEST(MxUnzipFilesAsStored, TimesComeFromTheTimeFieldsAndFoldersAreDatedLast) {
    // The folder is dated an hour before its file. Writing docs/a.txt into it would move its time,
    // so k2020 - 3600 survives only if folders get their dates after their files are written.
    ZipEntrySpec folder = Dated(UnixEntry("docs/", "", 040755), k2020 - 3600, k2020);
    // 0x10 is the DOS directory attribute in the low byte of the external attributes.
    folder.externalAttr |= 0x10;
    ZipEntrySpec ntfs = UnixEntry("ntfs.txt", "n", 0100644);
    // All three NTFS times are set to k2020 + 60, and the modification time is the one the row
    // checks.
    ntfs.extra = NtfsTimeField(NtfsTimeOf(k2020 + 60), NtfsTimeOf(k2020 + 60), NtfsTimeOf(k2020 + 60));
    ZipEntrySpec centralOnly = UnixEntry("central.txt", "c", 0100644);
    // Only the central directory carries a time field here, so the date must come from it: k2020 +
    // 120.
    centralOnly.centralExtra = UnixTimeField(1, {k2020 + 120});
    std::vector<LandingRow> rows = {
        {"a file and a folder whose entry comes before it",
         {folder, Dated(UnixEntry("docs/a.txt", "a", 0100644), k2020, k2020)},
         {{"docs", LandedKind::Folder, "", std::nullopt, k2020 - 3600},
          {"docs/a.txt", LandedKind::File, "a", std::nullopt, k2020}}},
        {"the NTFS field", {ntfs}, {{"ntfs.txt", LandedKind::File, "n", std::nullopt, k2020 + 60}}},
        {"the central field where the local header has none",
         {centralOnly},
         {{"central.txt", LandedKind::File, "c", std::nullopt, k2020 + 120}}},
    };
#ifndef _WIN32
    // Where the DOS date is read as local time, it is five hours off UTC.
    TimeZone zone("EST5EDT");
    // 2020-01-02 04:05:06 read as Eastern Standard Time (UTC-5 in January) is 09:05:06 UTC, which
    // is k2020 + 5 * 3600.
    ZipEntrySpec dos = UnixEntry("dos.txt", "d", 0100644);
    dos.dosDateTime = kDos2020;
    rows.push_back({"no field: the DOS date as local time",
                    {dos},
                    {{"dos.txt", LandedKind::File, "d", std::nullopt, k2020 + 5 * 3600}}});
#endif
    // Under Linux this also runs the DOS-date row while the TimeZone above is still in force.
    RunLandingRows(rows);
}

#ifndef _WIN32
// With umask 022, dos.txt, which has no stored mode, gets 0644. Stored modes pass unmasked, though
// (group.txt keeps 0664), and setuid and sticky bits are dropped (0104755 to 0755, 0101777 to
// 0777).
TEST(MxUnzipFilesAsStored, ModesAndLinksOnLinux) {
    const mode_t saved = umask(022);
    // 0x21 is the DOS read-only and archive marks, with no Unix mode in the high half, so the file
    // lands as 0444.
    ZipEntrySpec dosReadOnly{.name = "dos-ro.txt", .data = "r", .externalAttr = 0x21};
    ZipEntrySpec noMode = UnixEntry("nomode.txt", "z", 0);
    noMode.externalAttr |= 0x01; // only the DOS read-only mark
    // 0500 lacks write permission, yet locked/in.txt must land inside; the row expects the folder
    // to end at 0500.
    ZipEntrySpec folder = UnixEntry("locked/", "", 040500);
    folder.externalAttr |= 0x10;
    RunLandingRows({
        {"permissions as stored, never wider, nothing special",
         {UnixEntry("run.sh", "#!/bin/sh\n", 0100755), UnixEntry("private", "p", 0100600),
          UnixEntry("group.txt", "g", 0100664), UnixEntry("setuid", "s", 0104755), UnixEntry("sticky", "t", 0101777),
          UnixEntry("untyped", "u", 0600)},
         {{"run.sh", LandedKind::File, "#!/bin/sh\n", 0755u},
          {"private", LandedKind::File, "p", 0600u},
          {"group.txt", LandedKind::File, "g", 0664u},
          {"setuid", LandedKind::File, "s", 0755u},
          {"sticky", LandedKind::File, "t", 0777u},
          {"untyped", LandedKind::File, "u", 0600u}}},
        {"entries without a Unix mode as before",
         {dosReadOnly, noMode, {.name = "dos.txt", .data = "d"}},
         {{"dos-ro.txt", LandedKind::File, "r", 0444u},
          {"nomode.txt", LandedKind::File, "z", 0444u},
          {"dos.txt", LandedKind::File, "d", 0644u}}},
        {"a folder stored without write permission gets it once its files are in",
         {folder, UnixEntry("locked/in.txt", "i", 0100644)},
         {{"locked", LandedKind::Folder, "", 0500u}, {"locked/in.txt", LandedKind::File, "i", 0644u}}},
        {"links as links, files beside them as files",
         {UnixEntry("run.sh", "x", 0100755), UnixEntry("run", "run.sh", 0120777),
          UnixEntry("lib/libz.so.1", "z", 0100644), UnixEntry("lib/libz.so", "libz.so.1", 0120777),
          UnixEntry("bin/z", "../lib/libz.so", 0120777), UnixEntry("here", ".", 0120777)},
         {{"run", LandedKind::Link, "run.sh"},
          {"lib/libz.so", LandedKind::Link, "libz.so.1"},
          {"bin/z", LandedKind::Link, "../lib/libz.so"},
          {"here", LandedKind::Link, "."}}},
        {"a DOS-made entry with the link bits in its high half is a file",
         {{.name = "notalink", .data = "target", .externalAttr = 0120777u << 16}},
         {{"notalink", LandedKind::File, "target"}}},
    });
    // Restores the umask the process had before this test.
    umask(saved);
}

TEST(MxUnzipFilesAsStored, NamesKeepEveryCharacterLinuxTakes) {
    const std::string longName(200, 'n');
    // The names are expected as stored, colons and trailing dots included. "." and ".." parts are
    // dropped rather than resolved, so "a/./b/../c" lands at a/b/c.
    RunLandingRows({
        {"a colon, in the target and in a folder",
         {UnixEntry("12:30 meeting.txt", "m", 0100644), UnixEntry("d/12:30 b.txt", "b", 0100644),
          UnixEntry("C:/x.txt", "c", 0100644)},
         {{"12:30 meeting.txt", LandedKind::File, "m"},
          {"d/12:30 b.txt", LandedKind::File, "b"},
          {"C:/x.txt", LandedKind::File, "c"}}},
        {"dots and spaces that end a name",
         {UnixEntry("trail.", "1", 0100644), UnixEntry("trail ", "2", 0100644), UnixEntry("...", "3", 0100644),
          UnixEntry("dots./x", "4", 0100644), UnixEntry("a/./b/../c", "5", 0100644)},
         {{"trail.", LandedKind::File, "1"},
          {"trail ", LandedKind::File, "2"},
          {"...", LandedKind::File, "3"},
          {"dots./x", LandedKind::File, "4"},
          {"a/b/c", LandedKind::File, "5"},
          {"trail", LandedKind::Absent}}},
        {"characters Windows refuses, control characters",
         {UnixEntry("q?*<>|\".txt", "q", 0100644), UnixEntry("ctl\x01x.txt", "c", 0100644)},
         {{"q?*<>|\".txt", LandedKind::File, "q"}, {"ctl\x01x.txt", LandedKind::File, "c"}}},
        {"a backslash: part of a Unix name, a separator in a DOS one",
         {UnixEntry("a\\b.txt", "u", 0100644), {.name = "dos\\b.txt", .data = "d"}},
         {{"a\\b.txt", LandedKind::File, "u"}, {"dos/b.txt", LandedKind::File, "d"}}},
        {"a path longer than Windows' classic limit",
         {UnixEntry(longName + "/" + longName + "/f.txt", "l", 0100644)},
         {{longName + "/" + longName + "/f.txt", LandedKind::File, "l"}}},
    });
}
#else
// Flag 0x800 marks the names as UTF-8. Each character the file system refuses becomes one
// underscore: ?*<>|" gives six. A trailing dot is dropped.
TEST(MxUnzipFilesAsStored, WindowsNamesInUnicodeWithWhatTheFileSystemRefusesMadeUnderscores) {
    const std::string longName(200, 'n');
    RunLandingRows({
        {"names outside the ANSI code page",
         {{.name = "\xE4\xB8\xAD\xE6\x96\x87.txt", .data = "zh", .flags = 0x800},
          {.name = "\xE6\x97\xA5\xE6\x9C\xAC.txt", .data = "ja", .flags = 0x800},
          {.name = "smile \xF0\x9F\x98\x80.txt", .data = "emoji", .flags = 0x800},
          {.name = "caf\xC3\xA9/na\xC3\xAFve.txt", .data = "fr", .flags = 0x800}},
         {{"\xE4\xB8\xAD\xE6\x96\x87.txt", LandedKind::File, "zh"},
          {"\xE6\x97\xA5\xE6\x9C\xAC.txt", LandedKind::File, "ja"},
          {"smile \xF0\x9F\x98\x80.txt", LandedKind::File, "emoji"},
          {"caf\xC3\xA9/na\xC3\xAFve.txt", LandedKind::File, "fr"}}},
        {"characters the file system refuses",
         {UnixEntry("12:30 meeting.txt", "m", 0100644), UnixEntry("q?*<>|\".txt", "q", 0100644),
          UnixEntry("ctl\x01x.txt", "c", 0100644), UnixEntry("trail.", "t", 0100644)},
         {{"12_30 meeting.txt", LandedKind::File, "m"},
          {"q______.txt", LandedKind::File, "q"},
          {"ctl_x.txt", LandedKind::File, "c"},
          {"trail", LandedKind::File, "t"}}},
        {"a path longer than 260 characters",
         {{.name = longName + "/" + longName + "/f.txt", .data = "l"}},
         {{longName + "/" + longName + "/f.txt", LandedKind::File, "l"}}},
        {"a link entry is a file of its target's text",
         {UnixEntry("run", "run.sh", 0120777)},
         {{"run", LandedKind::File, "run.sh"}}},
    });
}
#endif

TEST(MxUnzipFilesAsStored, FreshenComparesTheMomentTheTimeFieldGives) {
    mx::test::ProgramNames names;
    // The DOS date says 2030, the time field 2020: the field is what the file
    // was given when it was extracted, and what -f compares with.
    ZipEntrySpec entry = Dated(UnixEntry("a.txt", "new", 0100644), k2020, k2020);
    // Year 50 from 1980 is 2030, on January 1 at midnight. If -f compared this date, both cases
    // would replace the file.
    entry.dosDateTime = (50u << 25) | (1u << 21) | (1u << 16);
    struct Case {
        const char* what;
        std::int64_t fileTime;
        const char* left;
    } cases[] = {
        {"a file as new as the entry stays", k2020, "old"},
        {"an older file is replaced", k2020 - 100, "new"},
    };
    for (const Case& c : cases) {
        mx::test::TempFolder dir;
        dir.WriteFile("a.zip", BuildZip({entry}).bytes);
        dir.WriteFile("out\\a.txt", "old");
        const fs::path file = fs::path(dir.HostPath()) / "out" / "a.txt";
        // The file's time is set to the case's second, so k2020 equals the entry's field (the file
        // stays "old") and k2020 - 100 is older (the file is replaced).
        fs::last_write_time(
            file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(c.fileTime))));
        Options options;
        options.overwrite = Overwrite::Always;
        options.refresh = Refresh::Freshen;
        options.archive = dir.HostPath() + "/a.zip";
        options.targetFolder = dir.HostPath() + "/out";
        std::ostringstream out, err;
        Console console{out, err, nullptr};
        EXPECT_EQ(RunUnzipCommand(options, console), 0) << c.what << err.str();
        EXPECT_EQ(dir.ReadFile("out\\a.txt"), c.left) << c.what;
    }
}
