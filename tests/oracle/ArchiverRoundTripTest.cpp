// Archives written by other archivers (stored, traditionally encrypted, with
// Zip64 records, streamed from a pipe, with folder entries known by their name
// only) extracted by mxunzip: the result must equal the source files and what
// Info-ZIP's unzip makes of the same archive, and no entry may fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/HostPaths.h"
#include "tests/oracle/OracleSupport.h"
#include "tests/support/TempFolder.h"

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

        std::vector<std::string> args{"-x", "-o", "-q", "-d", dir.HostPath() + "/ours"};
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
    MxUnzipResult r = RunMxUnzip({"-x", "-o", "-P", "wrong", "-d", dir.HostPath() + "/ours", archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no password given fits"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadTree(dir.HostPath() + "/ours").empty());
}
