// Welcome, read-me, folder and finished page buttons.
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"
#include "platform/posix/Standins.h"
#include "setup/WizardFixture.h"

namespace mx::test {
namespace {

using platform::RegRoot;

// Each round opens the read-me view with RxSpeedButton2 and closes it with RxSpeedButton7. Running
// two rounds shows that the view can be opened again after OK has put the welcome page back.
TEST_F(WizardTest, ReadmeViewComesAndGoes) {
    Start();
    // Expected visibility of the welcome text, the read-me text and the four buttons, plus the
    // exact title caption. Both views swap only these, and all of them sit on the same page.
    struct View {
        bool welcome, readme, next, readmeButton, cancel, ok;
        const char* title;
    };
    auto expect = [&](const View& v) {
        EXPECT_EQ(form->RxLabel1->Visible(), v.welcome);
        EXPECT_EQ(form->RxLabel4->Visible(), v.readme);
        EXPECT_EQ(form->RxSpeedButton1->Visible(), v.next);
        EXPECT_EQ(form->RxSpeedButton2->Visible(), v.readmeButton);
        EXPECT_EQ(form->RxSpeedButton3->Visible(), v.cancel);
        EXPECT_EQ(form->RxSpeedButton7->Visible(), v.ok);
        EXPECT_EQ(form->Label8->Caption(), v.title);
        // The read-me view is not a wizard stage of its own, so WizardStage stays 1 in both views.
        EXPECT_EQ(form->WizardStage, 1);
    };
    const View welcome{true, false, true, true, true, false, "Installation of Merovex"};
    // The leading blanks are part of the expected caption, and the comparison is exact.
    const View readme{false, true, false, false, false, true, "                  Readme"};
    for (int round = 0; round < 2; ++round) {
        Click(*form->RxSpeedButton2);
        expect(readme);
        Click(*form->RxSpeedButton7);
        expect(welcome);
    }
    // Switching views writes no registry value, file or box to the journal.
    EXPECT_TRUE(Journal().empty());
}

// Next moves to stage 2, hides Panel4 and lays out Panel2 at the form's origin. The picture and
// the folder controls are moved into Panel2.
TEST_F(WizardTest, NextBuildsTheFolderPage) {
    Start();
    Click(*form->RxSpeedButton1);
    EXPECT_EQ(form->WizardStage, 2);
    EXPECT_FALSE(form->Panel4->Visible());
    EXPECT_TRUE(form->Panel2->Visible());
    EXPECT_EQ(form->Panel2->Left(), 0);
    EXPECT_EQ(form->Panel2->Top(), 0);
    EXPECT_EQ(form->Panel2->Width(), 352);
    EXPECT_EQ(form->Panel2->Height(), 242);
    // At start Image2 belongs to Panel4 and is 353 wide. Next moves it into Panel2 at width 350.
    EXPECT_EQ(form->Image2->Parent(), form->Panel2);
    EXPECT_EQ(form->Image2->Width(), 350) << "the picture fills the new panel";
    ASSERT_NE(form->FolderFrame, nullptr);
    EXPECT_EQ(form->FolderFrame->Parent(), form->Panel2);
    EXPECT_EQ(form->FolderFrame->Shape(), vcl::TBevelShape::bsFrame);
    // Each row gives a control's expected position inside Panel2. Every listed control must have
    // been moved into Panel2 and must be showing there.
    struct Row {
        vcl::TControl* control;
        int left, top;
    } rows[] = {{form->FolderFrame, 16, 24}, {form->Label1, 70, 160}, {form->Label7, 32, 40},
                {form->VB1, 102, 200},       {form->VB2, 186, 200},   {form->RxSpeedButton4, 232, 96},
                {form->Edit1, 32, 64}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control->Name());
        EXPECT_EQ(row.control->Parent(), form->Panel2);
        EXPECT_EQ(row.control->Left(), row.left);
        EXPECT_EQ(row.control->Top(), row.top);
        // Showing, unlike Visible, also needs every parent to be visible, so it proves Panel2
        // itself is shown.
        EXPECT_TRUE(row.control->Showing());
    }
    // Later entries are drawn above earlier ones: the picture at the bottom.
    const auto& order = form->Panel2->Controls();
    // Image2 is second in Panel2's child list, so only the entry at index 0 is drawn beneath it.
    // RxSpeedButton4 comes last, so it is drawn on top.
    EXPECT_EQ(order[1], form->Image2);
    EXPECT_EQ(order.back(), form->RxSpeedButton4);
    // Focus lands in the folder box, so typing edits the path straight away.
    EXPECT_EQ(backend->focused, form->Edit1);
    EXPECT_EQ(form->Edit1->Text(), "C:\\Program Files\\Merovex");
    EXPECT_TRUE(Journal().empty()) << "Next writes nothing";
}

// A folder recorded by an earlier install replaces the default text in the folder box.
TEST_F(WizardTest, NextOffersTheFolderOfTheLastInstallation) {
    platform::posix::SetRegistryValue(RegRoot::CurrentUser, "Software\\Merovex", "Install_Path",
                                      platform::RegValueType::String, "D:\\Tools\\Merovex");
    Start();
    Click(*form->RxSpeedButton1);
    EXPECT_EQ(form->Edit1->Text(), "D:\\Tools\\Merovex");
}

// An empty folder is still recorded, as an empty value, before the install stops. The wizard stays
// on stage 2 with its input controls disabled.
TEST_F(WizardTest, InstallWithAnEmptyFolderRecordsItAndStops) {
    Start();
    Click(*form->RxSpeedButton1);
    form->Edit1->SetText("");
    Click(*form->VB1);
    // The key is created before the value is set, and nothing follows the '=' because the text was
    // empty.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"reg create HKCU\\Software\\Merovex",
                                                   "reg set HKCU\\Software\\Merovex Install_Path="}));
    EXPECT_EQ(form->WizardStage, 2);
    // The casts give the braced list a single element type so it can be iterated.
    for (vcl::TControl* c : {(vcl::TControl*)form->VB1, (vcl::TControl*)form->VB2, (vcl::TControl*)form->Edit1,
                             (vcl::TControl*)form->RxSpeedButton4})
        EXPECT_FALSE(c->Enabled()) << c->Name();
    EXPECT_EQ(form->G->Parent(), form->Panel2);
    EXPECT_TRUE(form->G->Showing());
    EXPECT_EQ(form->G->Left(), 48);
    EXPECT_EQ(form->G->Top(), 144);
    EXPECT_FALSE(form->FolderFrame->Visible());
    // Pressing Enter on the stopped page does not advance it.
    Key(vcl::vkReturn);
    EXPECT_EQ(form->WizardStage, 2) << "Enter repeats the same";
}

// With HKCU refusing writes, creating the key fails. The setup title and that reason, shown in a
// box, are the only journal line.
TEST_F(WizardTest, InstallReportsARegistryThatRefusesTheKey) {
    platform::posix::DenyRegistryWrites(RegRoot::CurrentUser, true);
    Start();
    Click(*form->RxSpeedButton1);
    Click(*form->VB1);
    EXPECT_EQ(Journal(), std::vector<std::string>{"message box Merovex Setup: Failed to create key Merovex."});
    EXPECT_FALSE(form->G->Visible()) << "the later steps do not run";
    EXPECT_EQ(form->WizardStage, 2);
}

// Install opens the root, "Software", creates "Merovex", then opens the root
// and "Software\Merovex": a key that will not open must not move the folder's
// record into the root of HKEY_CURRENT_USER.
TEST_F(WizardTest, InstallPathIsRecordedInItsOwnKeyOrNowhere) {
    struct Row {
        int failingOpen; // counted from Install's first opening
        const char* message;
    } rows[] = {{2, "Failed to create key Merovex."}, {4, "Failed to set data for 'Install_Path'"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // A fresh form for each row, so the second row does not start on the first row's state.
        Restart();
        Click(*form->RxSpeedButton1);
        // Drops the folder page's lines, so the checks see only what Install adds.
        Journal();
        // Arms the Nth registry open, counted from here, to fail with access denied.
        platform::PlanFault(platform::FaultOp::RegistryOpen, row.failingOpen, platform::kErrorAccessDenied);
        Click(*form->VB1);
        // Cleared straight after the click, so the planned fault cannot reach the next row.
        platform::ClearFaults();
        auto journal = Journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), std::string("message box Merovex Setup: ") + row.message);
        // The value must not turn up at the HKCU root, which is the empty key path.
        EXPECT_EQ(RegistryText(RegRoot::CurrentUser, "", "Install_Path"), "<missing>");
        EXPECT_FALSE(platform::posix::RegistryKeyExists(RegRoot::CurrentUser, "Merovex"));
        EXPECT_EQ(form->WizardStage, 2);
        EXPECT_FALSE(form->G->Visible()) << "no installation runs";
    }
}

// Row 1: the typed folder exists, so the dialog starts there. Row 2: the typed folder is missing,
// so the dialog starts at "\" and Cancel leaves the text as typed. Row 3: with nothing typed, the
// dialog starts at the folder confirmed in row 1.
TEST_F(WizardTest, BrowseStartsInAFolderThatExists) {
    MakeFolder("C:\\Apps");
    struct Row {
        const char* typed;
        const char* answer; // "" cancels
        const char* start;
        const char* after;
    } rows[] = {
        {"C:\\Apps", "C:\\Apps\\Merovex", "C:\\Apps", "C:\\Apps\\Merovex"},
        {"C:\\Nowhere\\Merovex", "", "\\", "C:\\Nowhere\\Merovex"},
        {"", "", "C:\\Apps\\Merovex", ""}, // the folder confirmed last time
    };
    Start();
    Click(*form->RxSpeedButton1);
    // Cleared so that the focus check after each browse proves the browse itself puts focus back
    // in Edit1.
    backend->focused = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        form->Edit1->SetText(row.typed);
        // An empty answer becomes nullopt, which the backend treats as Cancel.
        backend->folderAnswer = *row.answer ? std::optional<std::string>(row.answer) : std::nullopt;
        // Created every round, so the folder remembered for row 3 exists when that row browses.
        MakeFolder("C:\\Apps\\Merovex");
        Click(*form->RxSpeedButton4);
        EXPECT_EQ(backend->dialogStarts.back(), row.start);
        EXPECT_EQ(form->Edit1->Text(), row.after);
        EXPECT_EQ(backend->focused, form->Edit1);
    }
}

// With no text and no earlier confirmation on this form, browsing starts at the root "\".
TEST_F(WizardTest, BrowseWithNothingConfirmedStartsAtTheRoot) {
    Start();
    Click(*form->RxSpeedButton1);
    form->Edit1->SetText("");
    Click(*form->RxSpeedButton4);
    EXPECT_EQ(backend->dialogStarts.back(), "\\");
}

// Cancel is RxSpeedButton3 on the welcome page and VB2 on the folder page. Either one closes the
// form without a journal line.
TEST_F(WizardTest, CancelClosesWithoutWritingAnything) {
    for (bool onFolderPage : {false, true}) {
        Restart();
        if (onFolderPage) Click(*form->RxSpeedButton1);
        Click(onFolderPage ? *form->VB2 : *form->RxSpeedButton3);
        EXPECT_TRUE(form->Closed());
        EXPECT_TRUE(Journal().empty());
        // The closed form is dropped before the next Restart makes a new one.
        form.reset();
    }
}

// The box starts checked. A right-click on RxLabel6 flips it, so one press unchecks it and two
// presses check it again. OK then launches only while the box is checked, with a folder of any
// length.
TEST_F(WizardTest, FinishedPageOkStartsTheProductWhenAsked) {
    const std::string longFolder =
        "C:\\Program Files\\A folder name long enough to pass the old eighty characters\\Merovex";
    // Guards the row's premise that this path is longer than 79 characters.
    ASSERT_GT(longFolder.size(), 79u);
    struct Row {
        std::string folder;
        bool run;
        vcl::TMouseButton labelButton;
        int labelPresses;
    } rows[] = {
        {"C:\\Program Files\\Merovex", true, vcl::TMouseButton::mbLeft, 0},
        {"C:\\Program Files\\Merovex", false, vcl::TMouseButton::mbRight, 1},
        {"C:\\Program Files\\Merovex", true, vcl::TMouseButton::mbRight, 2},
        {longFolder, true, vcl::TMouseButton::mbLeft, 0},
    };
    // The long folder's parent must exist; the unattended test shows that a missing parent makes
    // the install fail.
    MakeFolder("C:\\Program Files\\A folder name long enough to pass the old eighty characters");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder + " " + std::to_string(row.labelPresses));
        Restart();
        InstallInto(row.folder);
        // After an install, Enter moves from stage 3 to the finished stage, 1000.
        Key(vcl::vkReturn);
        ASSERT_EQ(form->WizardStage, 1000);
        for (int i = 0; i < row.labelPresses; ++i)
            Click(*form->RxLabel6, row.labelButton);
        EXPECT_EQ(form->CheckBox1->Checked(), row.run);
        // Drops the install's lines, so only what OK does is compared.
        Journal();
        Click(*form->RxSpeedButton6);
        std::vector<std::string> expected;
        if (row.run) expected.push_back("launch mx.exe () in " + row.folder + " show 5");
        EXPECT_EQ(Journal(), expected);
        EXPECT_TRUE(form->Closed());
        form.reset();
    }
}

} // namespace
} // namespace mx::test
