// Names as today's archivers store them (UTF-8 by flag bit 11 or by the Unix
// system of "version made by" alone, folder entries, names differing only in
// case), extracted by mxunzip on Linux: the files must be the source's, under
// the names unzip and 7z give them.
#include <gtest/gtest.h>

#include "platform/HostPaths.h"
#include "tests/oracle/OracleSupport.h"
#include "tests/support/TempFolder.h"

using namespace mx::test;

namespace {

// Written by Python so that no name passes through the program's own rules.
const char* const kMakeTree =
    "python3 -c \"import os\n"
    "for d in ['\\u00dcber', '\\u65e5\\u672c\\u8a9e', 'empty']: os.makedirs(d)\n"
    "files = {'\\u00dcber/na\\u00efve caf\\u00e9.txt': 'a', '\\u65e5\\u672c\\u8a9e/\\u30c6\\u30b9\\u30c8.txt': 'b',\n"
    "  'xt_mark.h': 'mark', 'xt_MARK.h': 'MARK', '\\u00bfqu\\u00e9 \\u0142\\u00f3d\\u017a.txt': 'c'}\n"
    "[open(n, 'w', encoding='utf-8').write(t * 3) for n, t in files.items()]\"";

const char* const kPythonZip = "python3 -c \"import zipfile,os,sys\n"
                               "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                               "for d,ds,fs in os.walk('.'):\n"
                               "  [z.write(os.path.join(d,n)) for n in ds+fs]\n"
                               "z.close()\" {out}";

struct NameArchiver {
    const char* what;
    const char* tool;
    std::string command; // run in the source folder; {out} is the archive
};

struct CaseSensitiveNames {
    CaseSensitiveNames() { mx::platform::SetCaseSensitiveNames(true); }
    ~CaseSensitiveNames() { mx::platform::SetCaseSensitiveNames(false); }
};

} // namespace

TEST(NamesOracle, Utf8NamesFolderEntriesAndCaseOfTodaysArchivers) {
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
    const NameArchiver archivers[] = {
        {"python zipfile (flag bit 11, folder entries)", "python3", kPythonZip},
        {"7z (flag bit 11)", "7z", "7z a -bd -tzip {out} . >/dev/null"},
        {"bsdtar (flag bit 11, data descriptors)", "bsdtar", "bsdtar --format zip -cf {out} ."},
        {"Info-ZIP zip (unmarked UTF-8 made on Unix)", "zip", "zip -q -r {out} ."},
    };
    struct Oracle {
        const char* tool;
        std::string command; // {out} is the folder to extract into; the archive follows
    };
    const Oracle oracles[] = {
        {"unzip", "unzip -qq -o -d {out}"},
        {"7z", "7z x -bd -y -o{out}"},
    };
    CaseSensitiveNames caseSensitive;
    for (const NameArchiver& a : archivers) {
        SCOPED_TRACE(a.what);
        if (!HaveTool(a.tool)) {
            std::cout << "[  SKIPPED ] " << a.what << ": " << a.tool << " is not installed\n";
            continue;
        }
        TempFolder dir;
        const std::string src = dir.HostPath() + "/src";
        const std::string archive = dir.HostPath() + "/a.zip";
        ASSERT_EQ(Shell("mkdir " + Quote(src) + " && cd " + Quote(src) + " && export LC_ALL=C.UTF-8 && " + kMakeTree +
                        " && " + WithArchive(a.command, archive)),
                  0);
        const auto source = ReadTree(src);
        ASSERT_EQ(source.size(), 5u);

        MxUnzipResult r = RunMxUnzip({"-oq", "-d", dir.HostPath() + "/ours", archive});
        EXPECT_EQ(r.status, 0) << r.err;
        const auto ours = ReadTree(dir.HostPath() + "/ours");
        EXPECT_EQ(ours, source);
        for (const Oracle& o : oracles) {
            if (!HaveTool(o.tool)) {
                std::cout << "[  SKIPPED ] " << o.tool << " as oracle: not installed\n";
                continue;
            }
            const std::string theirs = dir.HostPath() + "/" + o.tool;
            std::string command = o.command;
            command.replace(command.find("{out}"), 5, Quote(theirs));
            ASSERT_EQ(Shell("export LC_ALL=C.UTF-8 && " + command + " " + Quote(archive) + " >/dev/null"), 0);
            EXPECT_EQ(ReadTree(theirs), ours) << o.tool;
        }
    }
}
