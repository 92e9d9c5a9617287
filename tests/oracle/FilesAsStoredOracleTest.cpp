// What lands on disk besides the bytes, against Info-ZIP unzip and bsdtar:
// the program itself extracts archives that zip -y (the Unix time field),
// zip -X (no extra field: DOS dates), Python's zipfile and 7-Zip (its NTFS
// time field) made of a tree with a script, a private file, a group-writable
// file, links, dated folders and names Windows would not take (":", a final
// dot or space, a backslash), in a time zone five hours off UTC. Names, modes and
// links must be theirs; times too, except where they ignore 7-Zip's field and
// read the DOS date as local time: there the source's times are the truth
// (7-Zip reads its field as mxunzip does). unzip leaves links undated.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "tests/oracle/OracleSupport.h"
#include "tests/support/TempFolder.h"

using namespace mx::test;
namespace fs = std::filesystem;

namespace {

// Each entry below a folder: its kind, permission bits and link target, and
// apart its time of last change.
struct Landed {
    std::map<std::string, std::string> shape;
    std::map<std::string, long long> times;
};

Landed LandedBelow(const std::string& folder, bool links) {
    Landed landed;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().lexically_relative(folder).generic_string();
        struct stat st {};
        lstat(it->path().c_str(), &st);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (S_ISLNK(st.st_mode))
            landed.shape[name] = "link -> " + fs::read_symlink(it->path()).string();
        else
            landed.shape[name] = std::string(S_ISDIR(st.st_mode) ? "folder " : "file ") + mode;
        if (links || !S_ISLNK(st.st_mode)) landed.times[name] = st.st_mtim.tv_sec;
    }
    return landed;
}

// The tree every archiver packs: dated in UTC, so that a DOS date read in
// another zone shows.
const char* const kStoredTree =
    "mkdir -p docs lib && printf '#!/bin/sh\\n' >run.sh && chmod 755 run.sh && echo p >private && chmod 600 private"
    " && echo g >group.txt && chmod 664 group.txt && echo d >docs/a.txt && echo z >lib/libz.so.1"
    " && ln -s run.sh link && ln -s libz.so.1 lib/libz.so && ln -s ../lib/libz.so docs/z"
    " && echo m >'docs/12:30 meeting.txt' && echo t >'trail.' && echo s >'space ' && echo b >'back\\slash'"
    " && TZ=UTC touch -h -d '2020-01-02 04:05:06' run.sh private group.txt docs/a.txt lib/libz.so.1 link lib/libz.so"
    " docs/z 'docs/12:30 meeting.txt' trail. 'space ' 'back\\slash' && TZ=UTC touch -d '2019-05-06 07:08:10' docs lib";

// Python's zipfile keeps modes (write) and, given them, links as zip -y stores them.
const char* const kPythonZipWithLinks =
    "python3 -c \"import zipfile,os,sys\n"
    "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
    "for d,ds,fs in os.walk('.'):\n"
    "  for n in ds+fs:\n"
    "    p=os.path.join(d,n)\n"
    "    if not os.path.islink(p): z.write(p); continue\n"
    "    i=zipfile.ZipInfo.from_file(p); i.create_system=3\n"
    "    i.external_attr=(os.lstat(p).st_mode&0xFFFF)<<16; z.writestr(i,os.readlink(p))\n"
    "z.close()\" {out}";

struct TreeArchiver {
    const char* what;
    const char* tool;
    std::string command; // run in the source folder; {out} is the archive
    bool ntfsTimes;      // times in 7-Zip's NTFS field, which unzip and bsdtar do not read
};

} // namespace

TEST(FilesAsStoredOracle, ModesLinksAndTimesAsUnzipAndBsdtarLandThem) {
    for (const char* tool : {"unzip", "bsdtar", "python3"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    const TreeArchiver archivers[] = {
        {"zip -y (the Unix time field)", "zip", "zip -q -r -y {out} .", false},
        {"zip -X -y (no extra field: DOS dates)", "zip", "zip -q -r -y -X {out} .", false},
        {"Python's zipfile (DOS dates)", "python3", kPythonZipWithLinks, false},
        {"7z -snl (the NTFS time field)", "7z", "7z a -bd -tzip -snl {out} . >/dev/null", true},
    };
    const std::string zone = "TZ=America/New_York ";
    int compared = 0;
    for (const TreeArchiver& a : archivers) {
        SCOPED_TRACE(a.what);
        if (!HaveTool(a.tool)) {
            std::cout << "[  SKIPPED ] " << a.what << ": " << a.tool << " is not installed\n";
            continue;
        }
        TempFolder dir;
        const std::string root = dir.HostPath(), src = root + "/src", archive = root + "/a.zip";
        ASSERT_EQ(Shell("mkdir " + Quote(src) + " && cd " + Quote(src) + " && " + kStoredTree + " && " +
                        WithArchive(a.command, archive)),
                  0);
        for (const char* out : {"/ours", "/unzip", "/bsdtar"})
            fs::create_directories(root + out);
        ASSERT_EQ(Shell(zone + Quote(MXUNZIP_EXE) + " -q " + Quote(archive) + " -d " + Quote(root + "/ours")), 0);
        ASSERT_EQ(Shell(zone + "unzip -q " + Quote(archive) + " -d " + Quote(root + "/unzip")), 0);
        ASSERT_EQ(Shell("cd " + Quote(root + "/bsdtar") + " && " + zone + "bsdtar -xpf " + Quote(archive)), 0);

        const Landed source = LandedBelow(src, true), ours = LandedBelow(root + "/ours", true);
        const Landed unzip = LandedBelow(root + "/unzip", false);
        // bsdtar takes a backslash for a separator even in a name made on
        // Unix; unzip (and mxunzip) keep it as the name's: that name is
        // compared with unzip alone.
        Landed bsdtar = LandedBelow(root + "/bsdtar", true);
        for (const char* name : {"back", "back/slash"}) {
            bsdtar.shape.erase(name);
            bsdtar.times.erase(name);
        }
        Landed oursBesideBsdtar = ours;
        oursBesideBsdtar.shape.erase("back\\slash");
        oursBesideBsdtar.times.erase("back\\slash");
        EXPECT_EQ(ours.shape, source.shape);
        EXPECT_EQ(ours.shape, unzip.shape);
        EXPECT_EQ(oursBesideBsdtar.shape, bsdtar.shape);
        if (a.ntfsTimes) {
            EXPECT_EQ(ours.times, source.times);
            EXPECT_NE(bsdtar.times, oursBesideBsdtar.times) << "bsdtar read the NTFS field: it can be the oracle here";
        } else {
            EXPECT_EQ(oursBesideBsdtar.times, bsdtar.times);
            std::map<std::string, long long> oursBesideUnzip;
            for (const auto& [name, time] : unzip.times)
                oursBesideUnzip[name] = ours.times.at(name);
            EXPECT_EQ(oursBesideUnzip, unzip.times);
        }
        ++compared;
    }
    EXPECT_GT(compared, 0) << "no archiver was there to make an archive";
}
