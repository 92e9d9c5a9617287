// The installation: folder, INI entry, libraries, the archive, the uninstaller
// and the options page, and what each failure leaves behind.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/FileSystem.h"
#include "platform/posix/Standins.h"
#include "setup/FolderSplit.h"
#include "setup/WizardFixture.h"
#include "tools/zipbuilder/ZipBuilder.h"

namespace mx::test {
namespace {

using platform::RegRoot;
// Journal lines name this key with an "HKLM\\" prefix in front of it.
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Merovex";

// Each row gives a folder as typed, then the expected parent and last name. Trailing separators
// are dropped before the split: "C:\\Apps\\Merovex\\\\" gives "C:\\Apps" and "Merovex". A root
// keeps its separator: "C:\\" gives parent "C:\\" and an empty last name. A doubled separator
// inside the path stays in the parent.
TEST(FolderSplit, KeepsTheSeparatorWhereTheFolderNeedsIt) {
    struct Row {
        const char* folder;
        const char* parent;
        const char* last;
    } rows[] = {
        {"C:\\Program Files\\Merovex", "C:\\Program Files", "Merovex"},
        {"C:\\Merovex", "C:\\", "Merovex"},
        {"C:Merovex", "C:", "Merovex"},
        {"\\Merovex", "\\", "Merovex"},
        {"C:\\Apps\\\\Merovex", "C:\\Apps\\\\", "Merovex"},
        {"C:\\Apps\\Merovex\\", "C:\\Apps", "Merovex"},
        {"C:\\Apps\\Merovex\\\\", "C:\\Apps", "Merovex"},
        {"C:\\", "C:\\", ""},
        {"C:", "C:", ""},
        {"\\", "\\", ""},
        {"Merovex", "", "Merovex"},
    };
    for (const auto& row : rows) {
        const auto split = setup::SplitInstallFolder(row.folder);
        EXPECT_EQ(split.parent, row.parent) << row.folder;
        EXPECT_EQ(split.lastName, row.last) << row.folder;
    }
}

TEST_F(WizardTest, FirstInstallationOnTheNtFamily) {
    Start();
    std::vector<int> gauge;
    // onPump runs each time the installer pumps messages; it records the progress value at that
    // moment.
    backend->onPump = [&] { gauge.push_back(form->G->Progress()); };
    InstallInto("C:\\Program Files\\Merovex");

    // These must be the first three steps, in order: the user key, its install path, then the INI
    // entry.
    const std::vector<std::string> expected{
        "reg create HKCU\\Software\\Merovex",
        "reg set HKCU\\Software\\Merovex Install_Path=C:\\Program Files\\Merovex",
        "ini C:\\windows\\mx.ini [MainForm] Path=C:\\Program Files\\Merovex",
    };
    auto journal = Journal();
    // Pumps fall between the other steps, so they are removed to let the lines be compared by
    // position.
    std::erase(journal, "pump");
    ASSERT_GE(journal.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 3), expected);
    const std::string value = "reg set HKLM\\" + std::string(kUninstallKey) + " ";
    std::uint64_t productBytes = 0;
    for (const auto& e : DemoProduct())
        productBytes += e.data.size();
    // The last ten lines are the uninstall entry: the key is created, then its values are set.
    // EstimatedSize is the product's size in kilobytes, rounded up; for example, 1025 bytes gives
    // (1025 + 1023) / 1024 = 2.
    EXPECT_EQ(
        std::vector<std::string>(journal.end() - 10, journal.end()),
        (std::vector<std::string>{"reg create HKLM\\" + std::string(kUninstallKey), value + "DisplayName=Merovex",
                                  value + "Uninstallstring=C:\\windows\\mx_uninst.exe", value + "DisplayVersion=1.80",
                                  value + "Publisher=Merovex", value + "DisplayIcon=C:\\Program Files\\Merovex\\mx.exe",
                                  value + "InstallLocation=C:\\Program Files\\Merovex",
                                  value + "EstimatedSize=" + std::to_string((productBytes + 1023) / 1024),
                                  value + "NoModify=1", value + "NoRepair=1"}));

    // On this OS family only Unrar.dll is copied, and it goes into System32; nothing goes into
    // System.
    EXPECT_EQ(Read("C:\\windows\\System32\\Unrar.dll"), "unrar library");
    EXPECT_FALSE(Exists("C:\\windows\\System32\\Secur32.dll"));
    EXPECT_FALSE(Exists("C:\\windows\\System\\Unrar.dll"));
    // Every archive entry except the uninstaller is unpacked with the archive's own content.
    for (const auto& entry : DemoProduct()) {
        if (entry.name == "uninst.exe") continue;
        std::string path = "C:\\Program Files\\Merovex\\" + entry.name;
        std::replace(path.begin(), path.end(), '/', '\\');
        EXPECT_EQ(Read(path), entry.data) << path;
    }
    EXPECT_FALSE(Exists("C:\\Program Files\\Merovex\\uninst.exe"));
    EXPECT_EQ(Read("C:\\windows\\mx_uninst.exe"), "MZ demo uninstaller");
    // The installer leaves the current folder set to the installation folder.
    EXPECT_EQ(platform::CurrentFolder(), "C:\\Program Files\\Merovex");

    // Progress in steps of 5, a pump after each report.
    ASSERT_FALSE(gauge.empty());
    EXPECT_EQ(gauge.back(), 100);
    for (std::size_t i = 1; i < gauge.size(); ++i)
        EXPECT_EQ(gauge[i] % 5, 0);

    // On stage 3 the folder page's controls are hidden.
    EXPECT_EQ(form->WizardStage, 3);
    EXPECT_FALSE(form->FolderFrame->Visible());
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{form->G, form->RxSpeedButton4, form->VB1, form->VB2, form->Edit1,
                                               form->Label7, form->Label1, form->Bevel1})
        EXPECT_FALSE(c->Visible()) << c->Name();
    struct Row {
        vcl::TControl* control;
        int left, top;
    };
    // Check and Cap stand in rows 15 pixels apart from top 114, and Ch and Cp from top 22. For
    // example, k = 2 puts Check[2] at top 114 + 30 = 144.
    std::vector<Row> rows{{form->RxSpeedButton8, 148, 200}, {form->Label2, 33, 93}};
    for (int k = 0; k < 5; ++k) {
        rows.push_back({form->Check[k], 78, 114 + 15 * k});
        rows.push_back({form->Cap[k], 97, 114 + 15 * k});
    }
    for (int k = 0; k < 4; ++k) {
        rows.push_back({form->Ch[k], 78, 22 + 15 * k});
        rows.push_back({form->Cp[k], 97, 22 + 15 * k});
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control->Name());
        EXPECT_EQ(row.control->Parent(), form->Panel2);
        EXPECT_EQ(row.control->Left(), row.left);
        EXPECT_EQ(row.control->Top(), row.top);
        // Showing requires the control and its parents to be visible, so this also checks that
        // Panel2 is shown.
        EXPECT_TRUE(row.control->Showing());
    }
}

TEST_F(WizardTest, TheWindows95FamilyGetsAllThreeLibrariesInSystem) {
    // The version is set before Start, so the wizard reads it when it decides where the libraries
    // go.
    platform::posix::SetOsVersion({1, 4, 10});
    Start();
    InstallInto("C:\\Program Files\\Merovex");
    EXPECT_EQ(form->WizardStage, 3);
    EXPECT_EQ(Read("C:\\windows\\System\\Secur32.dll"), "secur32 library");
    EXPECT_EQ(Read("C:\\windows\\System\\Svrapi.dll"), "svrapi library");
    EXPECT_EQ(Read("C:\\windows\\System\\Unrar.dll"), "unrar library");
    EXPECT_FALSE(Exists("C:\\windows\\System32\\Unrar.dll"));
}

TEST_F(WizardTest, AnExistingLibraryIsLeftAloneInAnyCase) {
    // The name is written in upper case, so the installer's check for an existing library must
    // ignore case; otherwise it would overwrite this file.
    Write("C:\\windows\\System32\\UNRAR.DLL", "older unrar");
    Start();
    InstallInto("C:\\Program Files\\Merovex");
    EXPECT_EQ(Read("C:\\windows\\System32\\UNRAR.DLL"), "older unrar");
}

TEST_F(WizardTest, ReinstallingKeepsTheUsersSettings) {
    // Several names differ in case from the archive's (for example "MXEDIT.INI"), so matching
    // settings names ignores case. The flag says whether the user's content must survive.
    // readme.txt and the help file are product files and get replaced.
    const std::vector<std::pair<std::string, bool>> files{
        {"hotdirs.ini", true},     {"MXEDIT.INI", true},   {"fc.ini", true},      {"tb.ini", true},
        {"Config\\ARC.INI", true}, {"Menu\\mx.MNU", true}, {"readme.txt", false}, {"Help\\mx.hlp", false},
    };
    for (const auto& [name, kept] : files)
        Write("C:\\Program Files\\Merovex\\" + name, "users own " + name);
    // A file the archive does not contain must be left untouched.
    Write("C:\\Program Files\\Merovex\\notes.txt", "not in the archive");
    Start();
    InstallInto("C:\\Program Files\\Merovex");
    ASSERT_EQ(form->WizardStage, 3);
    EXPECT_EQ(form->G->Progress(), 100) << "the kept files count as done";
    for (const auto& [name, kept] : files) {
        const std::string content = Read("C:\\Program Files\\Merovex\\" + name);
        EXPECT_EQ(content == "users own " + name, kept) << name;
    }
    EXPECT_EQ(Read("C:\\Program Files\\Merovex\\notes.txt"), "not in the archive");
}

// Each row arranges one failure. It then gives the message expected as the last journal line, and
// whether the INI step was reached before the failure. In every case the INI and everything else
// must be undone.
TEST_F(WizardTest, FailuresStopWhereTheyHappen) {
    struct Row {
        const char* what;
        std::function<void(WizardTest&)> arrange;
        const char* folder;
        const char* message;
        bool iniWritten;
    };
    const std::vector<Row> rows{
        {"parent missing", [](WizardTest&) {}, "C:\\Apps\\Tools\\Merovex", "Invalid filename.", false},
        {"a file where the folder goes", [](WizardTest& t) { t.Write("C:\\Program Files\\Merovex", "a file"); },
         "C:\\Program Files\\Merovex", "I/O error 183.", true},
        {"no archive", [](WizardTest& t) { std::filesystem::remove(t.driveC + "/dist/data.res"); },
         "C:\\Program Files\\Merovex", "Cannot find the archive C:\\dist\\data.res. Nothing was changed.", false},
        {"INI refused", [](WizardTest&) { platform::posix::FailProfileWrites(true); }, "C:\\Program Files\\Merovex",
         "Unable to write to mx.ini.", false},
        {"uninstall list refused",
         [](WizardTest&) { platform::posix::DenyRegistryWrites(RegRoot::LocalMachine, true); },
         "C:\\Program Files\\Merovex", "Failed to create key Merovex.", true},
        {"library folder missing", [](WizardTest& t) { std::filesystem::remove_all(t.driveC + "/windows/System32"); },
         "C:\\Program Files\\Merovex", "Cannot create file C:\\windows\\System32\\Unrar.dll.", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The damage is arranged before Restart, so the new wizard meets it.
        row.arrange(*this);
        Restart();
        InstallInto(row.folder);
        auto journal = Journal();
        EXPECT_EQ(journal.back(), std::string("message box Merovex Setup: ") + row.message);
        const bool ini =
            std::find(journal.begin(), journal.end(),
                      std::string("ini C:\\windows\\mx.ini [MainForm] Path=") + row.folder) != journal.end();
        EXPECT_EQ(ini, row.iniWritten);
        // Whatever it reached, a failed installation is undone.
        EXPECT_FALSE(Exists("C:\\windows\\mx.ini"));
        EXPECT_FALSE(Exists("C:\\windows\\System32\\Unrar.dll"));
        EXPECT_FALSE(Exists("C:\\Program Files\\Merovex\\mx.exe"));
        EXPECT_EQ(form->WizardStage, 2);
        EXPECT_NE(form->ExitStatus(), setup::esInstalled);
        EXPECT_TRUE(form->FolderFrame->Visible()) << "Install ends before it hides the frame";
        EXPECT_FALSE(form->G->Showing()) << "the folder page is back";
        EXPECT_TRUE(form->Edit1->Enabled());
        // This restores the starting state for the next row: the form is dropped, the forced
        // failures are lifted, what the run made is deleted, and System32 and the archive are put
        // back.
        form.reset();
        platform::posix::FailProfileWrites(false);
        platform::posix::DenyRegistryWrites(RegRoot::LocalMachine, false);
        std::filesystem::remove_all(driveC + "/Program Files/Merovex");
        std::filesystem::remove(driveC + "/windows/System32/Unrar.dll");
        std::filesystem::create_directories(driveC + "/windows/System32");
        WriteArchive(DemoProduct());
    }
}

TEST_F(WizardTest, TheUninstallEntryGoesIntoItsOwnKeyOrNowhere) {
    // With the parent Uninstall key gone, the installer must refuse rather than create the path.
    // It may make no HKLM write at all.
    platform::posix::RemoveRegistryKey(RegRoot::LocalMachine,
                                       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    Start();
    InstallInto("C:\\Program Files\\Merovex");
    const auto journal = Journal();
    EXPECT_EQ(journal.back(), "message box Merovex Setup: Failed to create key Merovex.");
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& line) {
                                return line.rfind("reg set HKLM", 0) == 0 || line.rfind("reg create HKLM", 0) == 0;
                            }),
              0);
    // No stray key is made at the root in place of the missing path.
    EXPECT_FALSE(platform::posix::RegistryKeyExists(RegRoot::LocalMachine, "Merovex"));
    EXPECT_EQ(form->WizardStage, 2);
}

TEST_F(WizardTest, ATrailingBackslashOrADriveRootInstalls) {
    // Both folders end with a backslash, so names append directly. Install_Path is stored exactly
    // as typed, backslash included.
    for (const char* folder : {"C:\\Program Files\\Merovex\\", "C:\\"}) {
        SCOPED_TRACE(folder);
        Restart();
        InstallInto(folder);
        EXPECT_EQ(form->WizardStage, 3);
        std::string base = folder;
        EXPECT_TRUE(Exists(base + "mx.exe"));
        EXPECT_FALSE(Exists(base + "uninst.exe"));
        EXPECT_EQ(RegistryText(RegRoot::CurrentUser, "Software\\Merovex", "Install_Path"), folder);
        form.reset();
    }
}

TEST_F(WizardTest, InstallDoesNotStartAgainWhileItRuns) {
    Start();
    int enters = 0;
    // Return is pressed during the first three pumps, while the installation runs. Only one HKCU
    // write in the journal shows that Install did not start again.
    backend->onPump = [&] {
        if (enters++ < 3) Key(vcl::vkReturn);
    };
    InstallInto("C:\\Program Files\\Merovex");
    EXPECT_GT(enters, 0);
    EXPECT_EQ(form->WizardStage, 3);
    auto journal = Journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& l) { return l.rfind("reg set HKCU", 0) == 0; }),
              1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "message box"), 0);
}

TEST_F(WizardTest, ClosingWhileUnpackingLetsTheInstallationFinish) {
    Start();
    // Escape on every pump closes the form, yet unpacking carries on and the uninstaller still
    // gets registered.
    backend->onPump = [&] { Key(vcl::vkEscape); };
    InstallInto("C:\\Program Files\\Merovex");
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(form->WizardStage, 3);
    EXPECT_TRUE(Exists("C:\\windows\\mx_uninst.exe"));
}

TEST_F(WizardTest, EntriesTheRunCouldNotReachStopTheInstallation) {
    // Neither reaches the owner's end-of-entry event: a local header that is
    // not where the directory says, and a directory short of its end record's
    // count. Either would leave the product incomplete.
    struct Row {
        const char* what;
        // The damage function receives the archive bytes and the builder's record of where each
        // local header starts.
        std::function<void(std::string&, const zipbuilder::BuiltZip&)> damage;
        const char* message;
    };
    const std::vector<Row> rows{
        {"a local header elsewhere",
         [](std::string& bytes, const zipbuilder::BuiltZip& built) { bytes[built.localOffsets[2] + 1] = 'X'; },
         "The archive C:\\dist\\data.res is damaged (readme.txt: Inconsistant local header). Nothing was changed."},
        {"a directory short of an entry",
         [](std::string& bytes, const zipbuilder::BuiltZip&) {
             // Without a comment, the end of central directory record is the last 22 bytes.
             // Offsets 8 and 10 hold the entry count on this disk and the total. Raising both by
             // one makes the directory claim one more entry than it has.
             const std::size_t end = bytes.size() - 22;
             zipbuilder::PutLe16(bytes, end + 8, static_cast<std::uint16_t>(bytes[end + 8] + 1));
             zipbuilder::PutLe16(bytes, end + 10, static_cast<std::uint16_t>(bytes[end + 10] + 1));
         },
         "The archive C:\\dist\\data.res is damaged (Central directory incomplete: entries could not be read). "
         "Nothing was changed."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<zipbuilder::ZipEntrySpec> specs;
        for (const auto& e : DemoProduct())
            specs.push_back({.name = e.name, .data = e.data});
        // A fresh archive is built for each row from the demo product.
        const zipbuilder::BuiltZip built = zipbuilder::BuildZip(specs);
        std::string bytes = built.bytes;
        row.damage(bytes, built);
        Write("C:\\dist\\data.res", bytes);
        Restart();
        InstallInto("C:\\Program Files\\Merovex");
        EXPECT_EQ(Journal().back(), std::string("message box Merovex Setup: ") + row.message);
        EXPECT_FALSE(Exists("C:\\windows\\mx_uninst.exe")) << "nothing registered as installed";
        EXPECT_FALSE(Exists("C:\\windows\\mx.ini")) << "found before anything was written";
        // A damaged archive gets an exit status of its own, distinct from a plain failure.
        EXPECT_EQ(form->ExitStatus(), setup::esArchive);
        form.reset();
        std::filesystem::remove_all(driveC + "/Program Files/Merovex");
    }
}

} // namespace
} // namespace mx::test
