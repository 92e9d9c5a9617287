// The window as it opens, and the keys that act on every page.
#include "platform/FileSystem.h"
#include "platform/HostPaths.h"
#include "platform/posix/Standins.h"
#include "setup/WizardFixture.h"
#include "vcl/Application.h"

namespace mx::test {
namespace {

using vcl::TControl;

// Expected parent name, position, size and visibility of one named component. A width or height of
// 0 means that size is not checked.
struct Placement {
    const char* name;
    const char* parent;
    int left, top, width, height;
    bool visible;
};

// An ASSERT failure returns from this helper, so a missing component or parent also skips the
// remaining rows.
void ExpectPlacements(setup::TFormInstall& form, const std::vector<Placement>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TControl* c = form.FindComponent(row.name);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->Parent(), nullptr);
        EXPECT_EQ(c->Parent()->Name(), row.parent);
        EXPECT_EQ(c->Left(), row.left);
        EXPECT_EQ(c->Top(), row.top);
        // Panel1's row uses 0 here, so its size is left unchecked.
        if (row.width) {
            EXPECT_EQ(c->Width(), row.width);
        }
        if (row.height) {
            EXPECT_EQ(c->Height(), row.height);
        }
        EXPECT_EQ(c->Visible(), row.visible);
    }
}

TEST_F(WizardTest, OpensOnTheWelcomePage) {
    // true keeps the journal, so the startup sound line is still there to compare.
    Start(true);
    EXPECT_EQ(Journal(), std::vector<std::string>{"sound C:\\dist\\Music.wav"});
    EXPECT_EQ(form->WizardStage, 1);
    EXPECT_EQ(form->Width(), 359);
    EXPECT_EQ(form->Height(), 268);
    EXPECT_EQ(form->Caption(), "Merovex v1.80  -  November 10, 1999");
    EXPECT_EQ(vcl::Application().Title, "Merovex Setup");
    EXPECT_EQ(form->Edit1->Text(), "C:\\Program Files\\Merovex");
    EXPECT_EQ(form->SourceFolder, "C:\\dist\\");
    EXPECT_EQ(form->ProgramsFolder, "C:\\Start\\Programs");
    EXPECT_EQ(form->UZip.ArcType(), archive::atFileOpenErr);
    // Panel2 starts hidden and off to the side at 317,109, yet Edit1 already sits inside it.
    ExpectPlacements(*form, {
                                {"Panel4", "FormInstall", 0, 0, 355, 243, true},
                                {"Image2", "Panel4", 1, 1, 353, 241, true},
                                {"Bevel1", "Panel4", 8, 8, 337, 225, true},
                                {"Label8", "Panel4", 40, 40, 273, 26, true},
                                {"RxLabel1", "Panel4", 25, 99, 288, 64, true},
                                {"RxLabel4", "Panel4", 22, 86, 315, 99, false},
                                {"RxSpeedButton2", "Panel4", 74, 192, 65, 25, true},
                                {"RxSpeedButton1", "Panel4", 146, 192, 65, 25, true},
                                {"RxSpeedButton3", "Panel4", 218, 192, 65, 25, true},
                                {"RxSpeedButton7", "Panel4", 146, 192, 65, 25, false},
                                {"G", "Panel4", 48, 144, 257, 6, false},
                                {"RxSpeedButton8", "Panel4", 274, 176, 65, 25, false},
                                {"Panel2", "FormInstall", 317, 109, 355, 243, false},
                                {"Edit1", "Panel2", 32, 64, 289, 21, true},
                                {"Panel1", "FormInstall", 8, 262, 0, 0, false},
                            });
    // Everything a later page needs waits outside the region the window shows.
    for (const char* name : {"Label7", "Label1", "VB1", "VB2", "RxSpeedButton4", "RxLabel3", "RxLabel6", "CheckBox1",
                             "RxSpeedButton6", "Image1"}) {
        // Each of these stays a direct child of the form, placed right of x 355 or below y 243.
        // That area lies beyond the 355 by 243 Panel4 that fills the window.
        TControl* c = form->FindComponent(name);
        EXPECT_EQ(c->Parent(), form.get()) << name;
        EXPECT_TRUE(c->Left() >= 355 || c->Top() >= 243) << name;
    }
    EXPECT_TRUE(form->CheckBox1->Checked());
    EXPECT_TRUE(form->Check[4]->Checked());
    EXPECT_TRUE(form->Ch[0]->Checked());
}

// The default install drive follows the Windows folder's drive; "d:\WINNT" gives "D:\Program
// Files\...". The source folder is the current folder with one trailing backslash, so "C:\" is not
// doubled. The sound comes from the exe's folder, so row 3 still plays it from C:\dist.
TEST_F(WizardTest, FoldersAtStartFollowTheMachine) {
    struct Row {
        const char* windows;
        const char* current;
        const char* exe;
        const char* folderBox;
        const char* source;
        const char* sound;
    } rows[] = {
        {"C:\\windows", "C:\\dist", "C:\\dist\\mx_setup.exe", "C:\\Program Files\\Merovex", "C:\\dist\\",
         "sound C:\\dist\\Music.wav"},
        {"d:\\WINNT", "C:\\", "C:\\mx_setup.exe", "D:\\Program Files\\Merovex", "C:\\", "sound C:\\Music.wav"},
        {"C:\\windows", "C:\\Program Files", "C:\\dist\\mx_setup.exe", "C:\\Program Files\\Merovex",
         "C:\\Program Files\\", "sound C:\\dist\\Music.wav"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.windows);
        platform::posix::SetWindowsFolder(row.windows);
        platform::posix::SetModuleFileName(row.exe);
        platform::SetCurrentFolder(row.current);
        Start(true);
        EXPECT_EQ(form->Edit1->Text(), row.folderBox);
        EXPECT_EQ(form->SourceFolder, row.source);
        EXPECT_EQ(Journal(), std::vector<std::string>{row.sound});
        // Each row starts a new form.
        form.reset();
    }
}

TEST_F(WizardTest, ProgramsFolderIsEmptyWhenTheShellDoesNotSayIt) {
    // Resetting removes the shell folder values the fixture recorded, so the current folder has to
    // be set again.
    platform::posix::ResetStandins();
    platform::SetCurrentFolder("C:\\dist");
    Start();
    EXPECT_EQ(form->ProgramsFolder, "");
}

// The component's stored archive name lies on drive C: when C: does not answer
// while the window is made, the question already carries the application's
// title; Cancel lets the window open all the same.
TEST_F(WizardTest, TheDriveQuestionAtStartCarriesTheTitle) {
    // Drive C is unmapped only while the form is made, then mapped again for the rest of the test.
    platform::MapDrive('C', "");
    Start(true);
    platform::MapDrive('C', driveC);
    int asked = 0;
    for (const auto& line : Journal()) {
        // rfind at position 0 is a prefix test; lines that are not retry boxes are skipped.
        if (line.rfind("retry box", 0) != 0) continue;
        ++asked;
        EXPECT_EQ(line.rfind("retry box Merovex Setup: C:\\ is not accessible.\r\n\r\n", 0), 0u) << line;
    }
    // The drive may be asked about more than once, so only a lower bound is checked.
    EXPECT_GE(asked, 1);
    EXPECT_EQ(form->WizardStage, 1);
}

TEST_F(WizardTest, WindowsFamilyNamesTheSystemType) {
    Start();
    struct Row {
        std::uint32_t platformId;
        const char* expected;
    } rows[] = {{1, "Win95"}, {2, "WinNT"}, {0, "unchanged"}, {3, "unchanged"}};
    for (const auto& row : rows) {
        // Id 1 gives Win95 and id 2 gives WinNT. Ids 0 and 3 must leave the string exactly as it
        // was passed in.
        platform::posix::SetOsVersion({row.platformId, 4, 0});
        std::string text = "unchanged";
        form->WinType(text);
        EXPECT_EQ(text, row.expected) << row.platformId;
    }
}

// Each Enter moves one step: 1 to 2, then 2 to 3 (the install), then 3 to 1000, then closed. The
// first press must not record a folder.
TEST_F(WizardTest, EnterActsOncePerPressByStage) {
    Start();
    Key(vcl::vkReturn);
    EXPECT_EQ(form->WizardStage, 2) << "Enter on the welcome page only opens the folder page";
    EXPECT_TRUE(form->Panel2->Visible());
    EXPECT_EQ(RegistryText(platform::RegRoot::CurrentUser, "Software\\Merovex", "Install_Path"), "<missing>");
    Key(vcl::vkReturn);
    EXPECT_EQ(form->WizardStage, 3) << "the second Enter installs";
    Key(vcl::vkReturn);
    EXPECT_EQ(form->WizardStage, 1000);
    EXPECT_FALSE(form->Closed()) << "the options page's Enter must not also finish";
    Key(vcl::vkReturn);
    EXPECT_TRUE(form->Closed());
}

TEST_F(WizardTest, EnterOnTheReadmeViewActsAsNext) {
    Start();
    Click(*form->RxSpeedButton2);
    Key(vcl::vkReturn);
    EXPECT_EQ(form->WizardStage, 2);
}

// The inner loop presses Enter until the stage is reached. The cap of 4 stops a stuck wizard from
// looping forever.
TEST_F(WizardTest, RFlipsTheRunBoxOnlyOnTheFinishedPage) {
    Start();
    for (int stage : {1, 2, 3}) {
        for (int i = 0; i < 4 && form->WizardStage < stage; ++i)
            Key(vcl::vkReturn);
        Key('R');
        // On stages 1, 2 and 3, R leaves the box as it was.
        EXPECT_TRUE(form->CheckBox1->Checked()) << stage;
    }
    Key(vcl::vkReturn);
    ASSERT_EQ(form->WizardStage, 1000);
    Key('R');
    EXPECT_FALSE(form->CheckBox1->Checked());
    Key('R');
    EXPECT_TRUE(form->CheckBox1->Checked());
}

// Escape closes the form and terminates the application at every stage. No launch happens, even
// though the run box is checked by default.
TEST_F(WizardTest, EscapeClosesAtEveryStageWithoutStartingAnything) {
    for (int stage : {1, 2, 3, 1000}) {
        SCOPED_TRACE(stage);
        Restart();
        for (int i = 0; i < 4 && form->WizardStage < stage; ++i)
            Key(vcl::vkReturn);
        // Clears the lines from stepping forward, so the check covers only what Escape causes.
        Journal();
        Key(vcl::vkEscape);
        EXPECT_TRUE(form->Closed());
        EXPECT_TRUE(vcl::Application().Terminated());
        for (const auto& line : Journal())
            EXPECT_EQ(line.find("launch"), std::string::npos) << line;
        form.reset();
    }
}

// A letter reaches only a button that shows on the page and is enabled.
TEST_F(WizardTest, AcceleratorsReachOnlyThePageOnShow) {
    Start();
    // The second argument says whether Alt is held.
    Letter('I', false); // Install waits off the page
    Letter('O', false); // so does the finished page's OK
    EXPECT_EQ(form->WizardStage, 1);
    EXPECT_FALSE(form->Closed());
    EXPECT_EQ(RegistryText(platform::RegRoot::CurrentUser, "Software\\Merovex", "Install_Path"), "<missing>");
    // On the welcome page nothing takes text, so a bare 'r' is enough.
    Letter('r', false);
    EXPECT_TRUE(form->RxLabel4->Visible()) << "R opens the read-me view";
    Letter('n', true);
    EXPECT_EQ(form->WizardStage, 1) << "Next is hidden in the read-me view";
    Key(vcl::vkReturn);
    ASSERT_EQ(form->WizardStage, 2);
    Letter('n', true);
    // Panel2 keeps the width Next gave it, so the folder page was not built again.
    EXPECT_EQ(form->Panel2->Width(), 352) << "Next must not build the folder page twice";
    Letter('b', false);
    EXPECT_TRUE(backend->dialogStarts.empty()) << "a letter typed into the folder box is text";
    Letter('b', true);
    EXPECT_EQ(backend->dialogStarts.size(), 1u);
}

// From the rows: messages ending in 'x' or '3' gain a full stop. Messages ending in '.' or a
// quote, and the empty message, stay as they are.
TEST_F(WizardTest, DefaultReportAppendsAFullStopAfterLettersOnly) {
    struct Row {
        const char* message;
        const char* shown;
    } rows[] = {{"Cannot open file x", "Cannot open file x."},
                {"I/O error 183", "I/O error 183."},
                {"Done.", "Done."},
                {"Failed to set data for 'Install_Path'", "Failed to set data for 'Install_Path'"},
                {"", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(vcl::ReportText(row.message), row.shown) << row.message;
}

} // namespace
} // namespace mx::test
