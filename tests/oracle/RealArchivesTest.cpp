// Real archives made by other archivers (read from the shared fixtures folder,
// never copied into the repository): mxunzip must give the status the table
// says, extract what Info-ZIP's unzip extracts, and never write outside its
// target folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/oracle/OracleSupport.h"
#include "tests/support/TempFolder.h"

using namespace mx::test;

namespace {

struct RealCase {
    const char* path;
    const char* password;
    int status;            // mxunzip's exit status
    const char* errorText; // must appear in what it reports ("" for none)
    bool compareWithUnzip; // unzip extracts the same files
};

const RealCase kCases[] = {
    // Stored entries, with and without encryption and data descriptors.
    {"libarchive/test_option_passphrase.zip", "pass1", 0, "", true},
    {"sharpcompress/zipcrypto.zip", "test", 0, "", true},
    {"sharpcompress/Zip.none.datadescriptors.zip", "", 0, "", true},
    {"sharpcompress/Zip.EntryComment.zip", "", 0, "", true},
    {"sharpcompress/Zip.LongComment.zip", "", 0, "", true},
    // Folders marked only by their DOS attribute: unzip makes files of them, the
    // component never selects them (and so extracts def/foo, which unzip cannot).
    {"libarchive/test_read_format_zip_msdos.zip", "", 0, "", false},
    {"zipdetails/eocd-comment/test.zip", "", 0, "", true},
    {"zipdetails/pkzip-directory.zip", "", 0, "", true},
    // A self-extractor whose end record is followed by padding, offsets absolute.
    {"zipdetails/winzip-sfx.exe", "", 0, "", true},
    // Deflated entries with an encryption header or a data descriptor.
    {"zipdetails/iz-linux-encrypt.zip", "password", 0, "", true},
    {"zipdetails/7z-windows-zipcrypto.zip", "password", 0, "", true},
    {"libarchive/test_read_format_zip_traditional_encryption_data.zip", "12345678", 0, "", true},
    {"zipdetails/iz-linux-stream-nozip64.zip", "", 0, "", true},
    // Damaged, empty and foreign archives.
    {"zipdetails/truncated/test.zip", "", 9, "no end of central directory record (cut short?)", false},
    {"zipdetails/too-short/test.zip", "", 9, "", false},
    {"zipdetails/empty-file.zip", "", 9, "not a ZIP archive", false},
    // Nothing but an end record: an archive with no entries, nothing to do.
    {"zipdetails/empty/EndCentralHeader.zip", "", 0, "", false},
    {"zipdetails/compression-method/test.zip", "", 81, "compression method 255 is not supported", false},
    {"zipdetails/pkzip-method-dclimplode.zip", "", 81, "compression method 10 (DCL Implode) is not supported", false},
    {"libarchive/test_read_format_zip_encryption_data.zip", "", 81, "strong encryption is not supported", false},
};

} // namespace

TEST(RealArchives, StoredEncryptedAndDamaged) {
    if (RealFixture("INDEX.md").empty()) GTEST_SKIP() << "the shared real-archive fixtures are not here";
    for (const RealCase& c : kCases) {
        SCOPED_TRACE(c.path);
        const std::string archive = RealFixture(c.path);
        ASSERT_FALSE(archive.empty());
        TempFolder dir;
        std::vector<std::string> args{"-oq", "-d", dir.HostPath() + "/ours"};
        if (*c.password) args.insert(args.end(), {"-P", c.password});
        args.push_back(archive);
        MxUnzipResult r = RunMxUnzip(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.errorText), std::string::npos) << r.err;
        if (c.compareWithUnzip && HaveTool("unzip")) {
            std::string pw = *c.password ? std::string(" -P ") + c.password : "";
            Shell("unzip -qq -o" + pw + " " + Quote(archive) + " -d " + Quote(dir.HostPath() + "/theirs") +
                  " >/dev/null 2>&1");
            EXPECT_EQ(ReadTree(dir.HostPath() + "/ours"), ReadTree(dir.HostPath() + "/theirs"));
        }
    }
}

TEST(RealArchives, TraversalNamesStayInsideTheTarget) {
    if (RealFixture("INDEX.md").empty()) GTEST_SKIP() << "the shared real-archive fixtures are not here";
    TempFolder dir;
    MxUnzipResult r =
        RunMxUnzip({"-oq", "-d", dir.HostPath() + "/inside/target", RealFixture("sharpcompress/Zip.Evil.zip")});
    EXPECT_EQ(r.status, 0) << r.err;
    auto all = ReadTree(dir.HostPath());
    ASSERT_FALSE(all.empty());
    for (const auto& [path, contents] : all)
        EXPECT_EQ(path.rfind("inside/target/", 0), 0u) << path;
}
