// A password typed with letters beyond ASCII opens archives whose makers
// stored it in UTF-8 (Linux), in an OEM code page (a Windows console) or in
// the ANSI one, traditionally or AES-encrypted.
#include <gtest/gtest.h>

#include <sstream>

#include "mxunzip/UnzipCommand.h"
#include "platform/NameText.h"
#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::ZipEntrySpec;

TEST(MxUnzipPasswordForms, ATypedPasswordOpensArchivesOfEitherKindOfSystem) {
    // "Grüße" as each kind of system stores it.
    struct StoredPassword {
        const char* what;
        std::string bytes;
        std::uint8_t aes;
    } storedPasswords[] = {
        {"UTF-8 (Linux)",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         0},
        {"code page 850 (a Windows console)",
         "Gr\x81\xE1"
         "e",
         0},
        {"code page 1252 (Windows, ANSI)",
         "Gr\xFC\xDF"
         "e",
         0},
        {"UTF-8, AES-256",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         3},
    };
    // Typed in the program's own code page: UTF-8 here, ANSI on Windows.
    const std::string typed = mx::platform::NameFromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                         "e");
    for (const StoredPassword& s : storedPasswords) {
        for (Mode mode : {Mode::Test, Mode::Extract}) {
            mx::test::TempFolder dir;
            dir.WriteFile(
                "a.zip",
                BuildZip({ZipEntrySpec{.name = "g.txt", .data = "geheim\n", .password = s.bytes, .aesStrength = s.aes}})
                    .bytes);
            Options options;
            options.mode = mode;
            options.archive = dir.HostPath() + "/a.zip";
            options.targetFolder = dir.HostPath() + "/out";
            options.passwords = {typed};
            std::ostringstream out, err;
            Console console{out, err, nullptr};
            EXPECT_EQ(RunUnzipCommand(options, console), kAllWell) << s.what << "\n" << err.str();
            if (mode == Mode::Extract) {
                EXPECT_EQ(dir.ReadFile("out\\g.txt"), "geheim\n") << s.what;
            }
        }
    }
}
