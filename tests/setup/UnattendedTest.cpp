// Installing without the window: the switches administrators and package
// managers pass, and a run that installs, or fails, with its status and a log
// that says why, and no box on any screen.
#include <filesystem>
#include <functional>

#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "setup/SetupCommandLine.h"
#include "setup/UnattendedInstall.h"
#include "setup/WizardFixture.h"

namespace mx::test {
namespace {

// A row is understood when the parse error is empty; the fields are compared only then. Switches
// are matched without regard to case. Quotes may wrap a value or the whole switch, and trailing
// blanks are ignored. /D alone sets the folder without making the run unattended. An empty /D=, an
// unknown switch or a stray word is an error.
TEST(SetupCommandLine, TakesTheSwitchesOfBothInstallerFamilies) {
    struct Row {
        const char* line;
        bool unattended;
        const char* folder; // nullptr: none given
        const char* log;
        bool understood;
    } rows[] = {
        {"", false, nullptr, "", true},
        {"/S", true, nullptr, "", true},
        {"/s /D=C:\\Program Files\\Merovex Beta", true, "C:\\Program Files\\Merovex Beta", "", true},
        {"/S /LOG=C:\\temp\\mx setup.log", false, nullptr, "", false}, // a blank ends an unquoted value
        {"/S /LOG=\"C:\\temp\\mx setup.log\" /D=D:\\Apps\\Merovex  ", true, "D:\\Apps\\Merovex",
         "C:\\temp\\mx setup.log", true},
        {"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /DIR=\"E:\\My Apps\\Merovex\"", true, "E:\\My Apps\\Merovex",
         "", true},
        {"/silent /log=setup.log", true, nullptr, "setup.log", true},
        {"/S \"/D=C:\\Program Files\\Merovex\"", true, "C:\\Program Files\\Merovex", "", true},
        {"/D=C:\\Merovex", false, "C:\\Merovex", "", true}, // the window offers the folder
        {"/S /D=", true, "", "", false},
        {"/Q", false, nullptr, "", false},
        {"/S extra", true, nullptr, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const auto command = setup::ParseSetupCommand(row.line);
        EXPECT_EQ(command.error.empty(), row.understood) << command.error;
        if (!row.understood) continue;
        EXPECT_EQ(command.unattended, row.unattended);
        EXPECT_EQ(command.folder.has_value(), row.folder != nullptr);
        EXPECT_EQ(command.folder.value_or(""), row.folder ? row.folder : "");
        EXPECT_EQ(command.logFile, row.log);
    }
}

class UnattendedTest : public WizardTest {
protected:
    setup::TExitStatus Run(const std::string& arguments) {
        backend.reset(); // the run brings its own: no window, no box
        // Empties the journal, so only the run's own lines are checked afterwards.
        platform::TakeJournal();
        platform::SetCurrentFolder("C:\\dist"); // started from the distribution folder
        // The parsed command goes straight to the run, so parsing and running are tested together.
        return setup::RunUnattended(setup::ParseSetupCommand(arguments));
    }
    // The log path that the first test passes with /LOG.
    std::string Log() const { return Read("C:\\dist\\setup.log"); }
};

// An explicit folder gets the files and is recorded under both HKCU and HKLM. Links go to the
// Start menu only, and the log ends with exit status 0.
TEST_F(UnattendedTest, InstallsWithWhatEachPageOffers) {
    EXPECT_EQ(Run("/S /LOG=C:\\dist\\setup.log /D=C:\\Program Files\\Merovex 2"), setup::esInstalled);
    const auto journal = Journal();
    // No journal line may mention a box, because the run must show nothing.
    for (const auto& line : journal)
        EXPECT_EQ(line.find("box"), std::string::npos) << line;
    EXPECT_EQ(Read("C:\\Program Files\\Merovex 2\\readme.txt"), "Merovex demo\r\n");
    EXPECT_EQ(RegistryText(platform::RegRoot::CurrentUser, "Software\\Merovex", "Install_Path"),
              "C:\\Program Files\\Merovex 2");
    EXPECT_EQ(RegistryText(platform::RegRoot::LocalMachine,
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Merovex", "InstallLocation"),
              "C:\\Program Files\\Merovex 2");
    // The options page as the form stores it: Start menu links, the current scheme.
    EXPECT_TRUE(Exists("C:\\Start\\Programs\\Merovex\\Merovex.lnk"));
    EXPECT_FALSE(Exists("C:\\Desktop\\Merovex.lnk"));
    EXPECT_NE(Read("C:\\Program Files\\Merovex 2\\mx.ini").find("Init_scheme=5"), std::string::npos);
    EXPECT_EQ(Log(), "Installing Merovex into C:\\Program Files\\Merovex 2\r\nInstalled Merovex into C:\\Program "
                     "Files\\Merovex 2\r\n"
                     "Exit status 0\r\n");

    // Again, with no folder given: the one recorded by the first run.
    EXPECT_EQ(Run("/VERYSILENT /LOG=\"C:\\dist\\setup.log\""), setup::esInstalled);
    // No /D is given, so the folder comes from the value the first run recorded.
    EXPECT_EQ(Log().rfind("Installing Merovex into C:\\Program Files\\Merovex 2\r\n", 0), 0u) << Log();
}

// Each row breaks one thing, then checks the exit status and the reason in the log. Apart from the
// log, drive C must hold exactly the files it had before.
TEST_F(UnattendedTest, AFailureEndsWithItsStatusAndItsReasonInTheLog) {
    struct Row {
        const char* what;
        std::function<void(WizardTest&)> arrange;
        const char* folder;
        setup::TExitStatus status;
        const char* reason;
    };
    const std::vector<Row> rows{
        {"damaged archive",
         [](WizardTest& t) {
             std::string bytes = t.Read("C:\\dist\\data.res");
             // Flips bits in the middle byte, so the archive is still present but damaged.
             bytes[bytes.size() / 2] ^= 0x55;
             t.Write("C:\\dist\\data.res", bytes);
         },
         "C:\\Program Files\\Merovex", setup::esArchive, "Error: The archive C:\\dist\\data.res is damaged ("},
        {"no archive", [](WizardTest& t) { std::filesystem::remove(t.driveC + "/dist/data.res"); },
         "C:\\Program Files\\Merovex", setup::esArchive, "Error: Cannot find the archive C:\\dist\\data.res."},
        {"parent missing", [](WizardTest&) {}, "C:\\Apps\\Tools\\Merovex", setup::esFailed, "Error: Invalid filename."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Rewritten every row, because an earlier row damaged or removed it.
        WriteArchive(DemoProduct());
        row.arrange(*this);
        // Removed before the snapshot, so the log is never part of "before" and holds only this
        // run.
        std::filesystem::remove(driveC + "/setup.log");
        const auto before = Files();
        EXPECT_EQ(Run(std::string("/S /LOG=C:\\setup.log /D=") + row.folder), row.status);
        const std::string log = Read("C:\\setup.log");
        EXPECT_NE(log.find(row.reason), std::string::npos) << log;
        // The status is written to the log as its number, so it is matched through to_string.
        EXPECT_NE(log.find("Exit status " + std::to_string(row.status)), std::string::npos) << log;
        auto after = Files();
        // The log is the only file the failed run may add.
        after.erase("setup.log");
        EXPECT_EQ(after, before) << "nothing was installed";
    }
}

} // namespace
} // namespace mx::test
