// Archives written by other archivers (stored, traditionally encrypted, with
// Zip64 records, streamed from a pipe, with folder entries known by their name
// only) extracted by mxunzip: the result must equal the source files and what
// Info-ZIP's unzip makes of the same archive, and no entry may fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "platform/HostPaths.h"
#include "tests/oracle/OracleSupport.h"
#include "tests/support/LegacyZipReader.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::test;

namespace {

void MakeSourceTree(const TempFolder& dir) {
    std::mt19937 random(7);
    std::string binary(200000, '\0');
    for (char& c : binary)
        c = static_cast<char>(random());
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += "line " + std::to_string(i) + " of a longer text file\n";
    dir.WriteFile("src\\readme.txt", "Merovex\r\n");
    dir.WriteFile("src\\empty.dat", "");
    dir.WriteFile("src\\bin\\random.bin", binary);
    dir.WriteFile("src\\docs\\deep\\long text.txt", text);
}

struct Archiver {
    const char* what;
    const char* tool;
    std::string command; // run in the source folder; {out} is the archive
    std::string password;
    // Info-ZIP's unzip (and 7-Zip) cannot read the Zip64 stream Info-ZIP
    // writes to a pipe: there the source files alone are the reference.
    bool unzipReads = true;
};

} // namespace

TEST(ArchiverRoundTrip, StoredAndEncryptedArchivesOfOtherArchivers) {
    const std::string pythonPlain =
        "python3 -c \"import zipfile,os,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_STORED)\n"
        "[z.write(os.path.join(d,f),os.path.relpath(os.path.join(d,f))) for d,_,fs in os.walk('.') for f in fs]\n"
        "z.close()\" {out}";
    // Written to a pipe, Python's zipfile cannot seek back: every entry gets a
    // data descriptor (flag bit 3).
    const std::string pythonStreamed =
        "python3 -c \"import zipfile,os,sys\n"
        "z=zipfile.ZipFile(sys.stdout.buffer,'w',zipfile.ZIP_STORED)\n"
        "[z.write(os.path.join(d,f),os.path.relpath(os.path.join(d,f))) for d,_,fs in os.walk('.') for f in fs]\n"
        "z.close()\" | cat > {out}";
    // Folder entries "d/" with no folder attribute, as Python writes them.
    const std::string pythonFolders =
        "python3 -c \"import zipfile,os,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "[z.write(d) for d,_,fs in os.walk('.') if d!='.']\n"
        "[z.write(os.path.join(d,f),os.path.relpath(os.path.join(d,f))) for d,_,fs in os.walk('.') for f in fs]\n"
        "z.close()\" {out}";
    const Archiver archivers[] = {
        {"zip -fz (Zip64 records)", "zip", "zip -q -fz -r {out} .", ""},
        {"zip -fz to a pipe", "zip", "zip -q -fz -r - . | cat > {out}", "", false},
        {"bsdtar (folder entries by name, data descriptors)", "bsdtar", "bsdtar --format zip -cf {out} .", ""},
        {"jar (no manifest)", "jar", "jar cfM {out} .", ""},
        {"python zipfile with folder entries", "python3", pythonFolders, ""},
        {"zip -0", "zip", "zip -q -0 -r {out} .", ""},
        {"zip -0 to a pipe (data descriptors)", "zip", "zip -q -0 -r - . | cat > {out}", ""},
        {"zip -0 -P", "zip", "zip -q -0 -r -P 'se cret' {out} .", "se cret"},
        {"7z copy", "7z", "7z a -bd -tzip -mm=Copy {out} . >/dev/null", ""},
        {"7z ZipCrypto", "7z", "7z a -bd -tzip -mm=Copy -mem=ZipCrypto -pseCret {out} . >/dev/null", "seCret"},
        {"python zipfile", "python3", pythonPlain, ""},
        {"python zipfile streamed", "python3", pythonStreamed, ""},
    };
    for (const Archiver& a : archivers) {
        SCOPED_TRACE(a.what);
        if (!HaveTool(a.tool)) {
            std::cout << "[  SKIPPED ] " << a.what << ": " << a.tool << " is not installed\n";
            continue;
        }
        TempFolder dir;
        MakeSourceTree(dir);
        const std::string archive = dir.HostPath() + "/a.zip";
        ASSERT_EQ(Shell("cd " + Quote(dir.HostPath() + "/src") + " && " + WithArchive(a.command, archive)), 0);

        std::vector<std::string> args{"-oq", "-d", dir.HostPath() + "/ours"};
        if (!a.password.empty()) args.insert(args.end(), {"-P", a.password});
        args.push_back(archive);
        MxUnzipResult r = RunMxUnzip(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto source = ReadTree(dir.HostPath() + "/src");
        EXPECT_EQ(ReadTree(dir.HostPath() + "/ours"), source);

        MxUnzipResult tested = RunMxUnzip({"-t", "-q", "-P", a.password.empty() ? "x" : a.password, archive});
        EXPECT_EQ(tested.status, 0) << tested.err;

        if (a.unzipReads && HaveTool("unzip")) {
            std::string pw = a.password.empty() ? "" : " -P " + Quote(a.password);
            Shell("unzip -qq -o" + pw + " " + Quote(archive) + " -d " + Quote(dir.HostPath() + "/theirs"));
            EXPECT_EQ(ReadTree(dir.HostPath() + "/theirs"), ReadTree(dir.HostPath() + "/ours"));
        }
    }
}

TEST(ArchiverRoundTrip, WrongPasswordFailsWithoutWritingGarbage) {
    if (!HaveTool("zip")) GTEST_SKIP() << "zip is not installed";
    TempFolder dir;
    MakeSourceTree(dir);
    const std::string archive = dir.HostPath() + "/a.zip";
    // zip fills the encryption header at random, and one byte of it is all a
    // password is checked against: for about 1 file in 256 "wrong" passes that
    // check, and only the CRC can tell (the file then fails it, as with any
    // archiver). Such an archive is made again: this test is about the others.
    for (int attempt = 0;; ++attempt) {
        std::filesystem::remove(archive);
        ASSERT_EQ(Shell("cd " + Quote(dir.HostPath() + "/src") + " && zip -q -0 -r -P right " + Quote(archive) + " ."),
                  0);
        const MxUnzipResult tested = RunMxUnzip({"-t", "-P", "wrong", archive});
        if (tested.err.find("File fails CRC check") == std::string::npos &&
            tested.out.find("File fails CRC check") == std::string::npos)
            break;
        ASSERT_LT(attempt, 20) << "every archive let the wrong password through";
    }
    MxUnzipResult r = RunMxUnzip({"-o", "-P", "wrong", archive, "-d", dir.HostPath() + "/ours"});
    EXPECT_EQ(r.status, 82) << "unzip's status when no entry opens";
    EXPECT_NE(r.err.find("incorrect password"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadTree(dir.HostPath() + "/ours").empty());
}

namespace {

// A file that only a 64 KB window and matches past 258 bytes pack well: a
// block of noise three times over, 40000 bytes apart, then a long run of zeros.
void AddFarMatches(const TempFolder& dir) {
    std::mt19937 random(11);
    std::string noise(40000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    dir.WriteFile("src\\far\\repeats.bin", noise + noise + noise + std::string(300000, '\0'));
}

// The methods the central directory names (a walk from its end record, enough
// for the plain archives made here).
std::set<int> CentralMethodsOf(const std::string& zip) {
    std::set<int> methods;
    const std::size_t end = zip.rfind("PK\x05\x06");
    if (end == std::string::npos || end + 20 > zip.size()) return methods;
    auto le = [&zip](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | static_cast<std::uint8_t>(zip[at + static_cast<std::size_t>(i)]);
        return v;
    };
    std::size_t at = le(end + 16, 4);
    for (std::uint32_t n = le(end + 10, 2); n > 0 && at + 46 <= zip.size() && zip.compare(at, 4, "PK\x01\x02") == 0;
         --n) {
        methods.insert(static_cast<int>(le(at + 10, 2)));
        at += 46 + le(at + 28, 2) + le(at + 30, 2) + le(at + 32, 2);
    }
    return methods;
}

// An archive of the source tree whose entries hold what a compressor program
// writes for each file (`command` reads the file on its standard input).
std::string ArchiveOfToolOutput(const std::string& srcFolder, const std::string& command, std::uint16_t method,
                                const TempFolder& dir) {
    std::vector<mx::zipbuilder::ZipEntrySpec> entries;
    for (const auto& [name, data] : ReadTree(srcFolder)) {
        const std::string packedPath = dir.HostPath() + "/packed.bin";
        if (Shell(command + " < " + Quote(srcFolder + "/" + name) + " > " + Quote(packedPath)) != 0) return {};
        entries.push_back({.name = name, .data = data, .method = method, .packed = ReadHostFile(packedPath)});
    }
    return mx::zipbuilder::BuildZip(entries).bytes;
}

} // namespace

// The compressed methods of other archivers (Deflate64, bzip2, LZMA, xz,
// Zstandard), extracted and tested by mxunzip, byte for byte the source.
// Where no archiver here writes a method into a ZIP (xz and Zstandard from
// their own programs), the entries are the program's output in an archive
// built around it.
TEST(ArchiverRoundTrip, CompressedMethodsOfOtherArchivers) {
    const std::string pythonMethod = "python3 -c \"import zipfile,os,sys\n"
                                     "z=zipfile.ZipFile(sys.argv[1],'w',getattr(zipfile,sys.argv[2]))\n"
                                     "[z.write(os.path.join(d,f),os.path.relpath(os.path.join(d,f))) for d,_,fs in "
                                     "os.walk('.') for f in fs]\n"
                                     "z.close()\" {out} ";
    struct Writer {
        const char* what;
        const char* tool;
        std::string command; // run in the source folder; {out} is the archive; empty: built here
        int method;
        std::string packer = {}; // for archives built here: the program that packs a file
        std::string password = {};
    };
    const Writer writers[] = {
        {"7z Deflate64", "7z", "7z a -bd -tzip -mm=Deflate64 -mx=9 {out} . >/dev/null", 9},
        {"7z BZip2", "7z", "7z a -bd -tzip -mm=BZip2 {out} . >/dev/null", 12},
        {"7z LZMA (end marker)", "7z", "7z a -bd -tzip -mm=LZMA {out} . >/dev/null", 14},
        {"7z XZ", "7z", "7z a -bd -tzip -mm=XZ {out} . >/dev/null", 95},
        {"python zipfile ZIP_BZIP2", "python3", pythonMethod + "ZIP_BZIP2", 12},
        {"python zipfile ZIP_LZMA", "python3", pythonMethod + "ZIP_LZMA", 14},
        {"zip -Z bzip2", "zip", "zip -q -r -Z bzip2 {out} .", 12},
        {"xz -6 around each file", "xz", "", 95, "xz -6 -c"},
        {"xz, two streams a file", "xz", "", 95, "(head -c 1000 | xz -c; xz -c)"},
        {"zstd -19 around each file", "zstd", "", 93, "zstd -q -19 -c"},
        {"zstd --long=27, two frames a file", "zstd", "", 93, "(head -c 1000 | zstd -q -c; zstd -q --long=27 -c)"},
        {"7z AES-128, Deflate", "7z", "7z a -bd -tzip -mem=AES128 -pSecret {out} . >/dev/null", 99, {}, "Secret"},
        {"7z AES-256, BZip2",
         "7z",
         "7z a -bd -tzip -mem=AES256 -mm=BZip2 -pSecret {out} . >/dev/null",
         99,
         {},
         "Secret"},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        if (!HaveTool(w.tool)) {
            std::cout << "[  SKIPPED ] " << w.what << ": " << w.tool << " is not installed\n";
            continue;
        }
        TempFolder dir;
        MakeSourceTree(dir);
        AddFarMatches(dir);
        const std::string src = dir.HostPath() + "/src";
        const std::string archive = dir.HostPath() + "/a.zip";
        if (w.command.empty()) {
            const std::string bytes = ArchiveOfToolOutput(src, w.packer, static_cast<std::uint16_t>(w.method), dir);
            ASSERT_FALSE(bytes.empty());
            std::ofstream(archive, std::ios::binary) << bytes;
        } else {
            ASSERT_EQ(Shell("cd " + Quote(src) + " && " + WithArchive(w.command, archive)), 0);
        }
        ASSERT_TRUE(CentralMethodsOf(ReadHostFile(archive)).contains(w.method)) << "the writer used another method";

        std::vector<std::string> password;
        if (!w.password.empty()) password = {"-P", w.password};
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), password.begin(), password.end());
            return args;
        };
        MxUnzipResult r = RunMxUnzip(with({"-oq", "-d", dir.HostPath() + "/ours", archive}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadTree(dir.HostPath() + "/ours"), ReadTree(src));
        MxUnzipResult tested = RunMxUnzip(with({"-t", "-q", archive}));
        EXPECT_EQ(tested.status, 0) << tested.err;
    }
}
