// The names mxunzip writes and prints on Linux: UTF-8 whatever the archive
// stored, and names that differ only in case kept apart once the program asks
// for case-sensitive names (the native mxunzip does). Under the Windows rule
// they are one file: the later entry is told and left out, never written
// over the earlier one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "mxunzip/UnzipCommand.h"
#include "platform/HostPaths.h"
#include "tests/support/FilesBelow.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::ZipEntrySpec;

#ifndef _WIN32
namespace {

using mx::zipbuilder::Le16;

// Info-ZIP's zip writes a UTF-8 name field without flag bit 11, with a Unicode
// path field beside it.
std::string UnicodePathOf(const std::string& name) {
    std::string body = std::string(1, '\1') + "----" + name;
    mx::zipbuilder::PutLe32(body, 1, mx::zipbuilder::Crc32Of(name));
    return Le16(0x7075) + Le16(static_cast<std::uint16_t>(body.size())) + body;
}

struct CaseSensitiveNames {
    explicit CaseSensitiveNames(bool on) { mx::platform::SetCaseSensitiveNames(on); }
    ~CaseSensitiveNames() { mx::platform::SetCaseSensitiveNames(false); }
};

} // namespace
#endif

TEST(MxUnzipHostNames, Utf8NamesAndNamesDifferingInCase) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux names only: on Windows the program's names are the host's";
#else
    const std::string uber = "\xC3\x9C"
                             "ber.txt"; // "Über.txt"
    const std::vector<ZipEntrySpec> entries = {
        {.name = "d\xC3\xA9j\xC3\xA0/" + uber, .data = "flag", .flags = 0x0800},
        {.name = "caf\x82.txt", .data = "oem"}, // code page 437
        {.name = "\xE6\x97\xA5.txt", .data = "field", .extra = UnicodePathOf("\xE6\x97\xA5.txt")},
        {.name = "xt_mark.h", .data = "m"},
        {.name = "xt_MARK.h", .data = "M"},
    };
    struct Case {
        bool caseSensitive;
        std::map<std::string, std::string> files;
        int status = 0;
    } cases[] = {
        {true,
         {{"d\xC3\xA9j\xC3\xA0/" + uber, "flag"},
          {"caf\xC3\xA9.txt", "oem"},
          {"\xE6\x97\xA5.txt", "field"},
          {"xt_mark.h", "m"},
          {"xt_MARK.h", "M"}}},
        {false,
         {{"d\xC3\xA9j\xC3\xA0/" + uber, "flag"},
          {"caf\xC3\xA9.txt", "oem"},
          {"\xE6\x97\xA5.txt", "field"},
          {"xt_mark.h", "m"}},
         kWarning},
    };
    for (const Case& c : cases) {
        CaseSensitiveNames names(c.caseSensitive);
        mx::test::TempFolder dir;
        dir.WriteFile("a.zip", BuildZip(entries).bytes);
        Options options;
        options.overwrite = Overwrite::Always;
        options.archive = dir.HostPath() + "/a.zip";
        options.targetFolder = dir.HostPath() + "/out";
        std::ostringstream out, err;
        Console console{out, err, nullptr};
        EXPECT_EQ(RunUnzipCommand(options, console), c.status) << err.str();
        EXPECT_EQ(mx::test::FilesBelow(dir.HostPath() + "/out"), c.files) << "case-sensitive " << c.caseSensitive;
        if (c.status != 0) {
            EXPECT_NE(err.str().find("xt_MARK.h not extracted: xt_mark.h, an earlier entry"), std::string::npos)
                << err.str();
        }

        options.mode = Mode::List;
        std::ostringstream listed;
        Console lister{listed, err, nullptr};
        EXPECT_EQ(RunUnzipCommand(options, lister), 0);
        for (const char* name : {"d\xC3\xA9j\xC3\xA0", "caf\xC3\xA9.txt", "\xE6\x97\xA5.txt"})
            EXPECT_NE(listed.str().find(name), std::string::npos) << name << " in\n" << listed.str();
    }
#endif
}
