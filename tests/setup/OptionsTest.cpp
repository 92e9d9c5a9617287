// The options page: schemes, shortcuts, and what Next on it writes.
#include <fstream>
#include <functional>

#include "platform/HostPaths.h"
#include "platform/posix/Standins.h"
#include "setup/WizardFixture.h"

namespace mx::test {
namespace {

using platform::RegRoot;

// Each test starts on the options page after a successful installation.
class OptionsPage : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        Start();
        InstallInto("C:\\Program Files\\Merovex");
        ASSERT_EQ(form->WizardStage, 3);
        // This call empties the journal of the installation's lines. The tests that later compare
        // the whole journal rely on that, seeing only what the options page writes.
        Journal();
    }
    // This returns the 1-based number of the only checked scheme, or minus the count when there is
    // none or more than one. Schemes 2 and 4 checked gives -2; none gives 0.
    int CheckedScheme() {
        int checked = 0, count = 0;
        for (int k = 0; k < 5; ++k)
            if (form->Check[k]->Checked()) {
                checked = k + 1;
                ++count;
            }
        return count == 1 ? checked : -count;
    }
};

TEST_F(OptionsPage, ExactlyOneSchemeIsCheckedWhateverTheUserDoes) {
    // Scheme 5 is checked at the start.
    EXPECT_EQ(CheckedScheme(), 5);
    // Space is the box's own toggle, as the space bar gives it to a focused box.
    enum Way { Box, Caption, Space };
    // Indexed by the Way value, for the failure message.
    const char* const wayNames[] = {"box ", "caption ", "space on box "};
    struct Row {
        Way way;
        int k;
        vcl::TMouseButton button;
    } rows[] = {
        {Box, 5, vcl::TMouseButton::mbLeft},     // the selected one's box
        {Caption, 5, vcl::TMouseButton::mbLeft}, // the selected one's caption
        {Space, 5, vcl::TMouseButton::mbLeft},   // the selected one toggled off
        {Box, 2, vcl::TMouseButton::mbLeft},      {Space, 2, vcl::TMouseButton::mbLeft},
        {Caption, 3, vcl::TMouseButton::mbRight}, {Space, 4, vcl::TMouseButton::mbLeft}, // an unselected one on
        {Box, 3, vcl::TMouseButton::mbRight},     {Box, 1, vcl::TMouseButton::mbMiddle},
        {Caption, 4, vcl::TMouseButton::mbLeft},  {Box, 4, vcl::TMouseButton::mbLeft},
    };
    for (const auto& row : rows) {
        vcl::TCheckBox& box = *form->Check[row.k - 1];
        if (row.way == Space)
            vcl::Application().Guard([&] { box.Toggle(); });
        else
            Click(row.way == Box ? static_cast<vcl::TControl&>(box) : *form->Cap[row.k - 1], row.button);
        EXPECT_EQ(CheckedScheme(), row.k) << wayNames[row.way] << row.k;
    }
    // The last row left scheme 4 checked. Toggling its box off directly must keep it, and Next
    // then writes 4.
    form->Check[3]->Toggle();
    Click(*form->RxSpeedButton8);
    EXPECT_EQ(Journal().back(), "ini C:\\Program Files\\Merovex\\mx.ini [Global] Init_scheme=4");
}

TEST_F(OptionsPage, ShortcutCaptionsFlipTheirBoxes) {
    // A right click on Cp[k] flips Ch[k]; a click on Ch[k] flips it back.
    for (int k = 0; k < 4; ++k) {
        const bool before = form->Ch[k]->Checked();
        Click(*form->Cp[k], vcl::TMouseButton::mbRight);
        EXPECT_NE(form->Ch[k]->Checked(), before) << k;
        Click(*form->Ch[k]);
        EXPECT_EQ(form->Ch[k]->Checked(), before) << k;
    }
}

TEST_F(OptionsPage, EachShortcutCombinationMakesItsLinksAndTheScheme) {
    const std::string start = "link C:\\Start\\Programs\\Merovex\\Merovex.lnk -> C:\\Program Files\\Merovex\\mx.exe () "
                              "in C:\\Program Files\\Merovex";
    const std::string readme = "link C:\\Start\\Programs\\Merovex\\Readme.lnk -> C:\\Program "
                               "Files\\Merovex\\readme.txt () in C:\\Program Files\\Merovex";
    auto at = [](const std::string& folder) {
        return "link " + folder +
               "\\Merovex.lnk -> C:\\Program Files\\Merovex\\mx.exe () in C:\\Program Files\\Merovex";
    };
    const std::string ini = "ini C:\\Program Files\\Merovex\\mx.ini [Global] Init_scheme=";
    // Bits 0 to 3 of mask set the four Ch boxes, and the scheme cycles as mask % 5 + 1. Mask 7,
    // for example, checks Ch[0] to Ch[2], picks scheme 3, and expects the two menu links, the
    // Desktop and QuickLaunch links, then Init_scheme=3.
    for (int mask = 0; mask < 16; ++mask) {
        SCOPED_TRACE(mask);
        // Mask 0 uses the fixture's form; every other mask starts a new one.
        if (mask) {
            Restart();
            InstallInto("C:\\Program Files\\Merovex");
            Journal();
        }
        for (int k = 0; k < 4; ++k)
            form->Ch[k]->SetChecked(mask & (1 << k));
        const int scheme = mask % 5 + 1;
        Click(*form->Cap[scheme - 1]);
        Click(*form->RxSpeedButton8);
        std::vector<std::string> expected;
        // Bit 0 gives two links, both in the Programs menu folder.
        if (mask & 1) expected.insert(expected.end(), {start, readme});
        if (mask & 2) expected.push_back(at("C:\\Desktop"));
        if (mask & 4) expected.push_back(at("C:\\QuickLaunch"));
        if (mask & 8) expected.push_back(at("C:\\Start\\Startup"));
        expected.push_back(ini + std::to_string(scheme));
        EXPECT_EQ(Journal(), expected);
        // Stage 1000 is where Next on the options page leads.
        EXPECT_EQ(form->WizardStage, 1000);
        // The form is dropped so that Restart can build the next one.
        form.reset();
    }
}

TEST_F(OptionsPage, NextBuildsTheFinishedPage) {
    Click(*form->RxSpeedButton8);
    EXPECT_EQ(form->WizardStage, 1000);
    struct Row {
        vcl::TControl* control;
        int left, top;
        bool showing;
    } rows[] = {{form->RxLabel3, 58, 110, true},   {form->RxLabel6, 120, 146, true},
                {form->CheckBox1, 104, 146, true}, {form->RxSpeedButton6, 150, 170, true},
                {form->Image1, 165, 65, true},     {form->Bevel1, 8, 8, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control->Name());
        EXPECT_EQ(row.control->Parent(), form->Panel2);
        EXPECT_EQ(row.control->Left(), row.left);
        EXPECT_EQ(row.control->Top(), row.top);
        EXPECT_EQ(row.control->Showing(), row.showing);
    }
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(form->Check[k]->Visible());
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(form->Cp[k]->Visible());
    EXPECT_FALSE(form->RxSpeedButton8->Visible());
    EXPECT_FALSE(form->Label2->Visible());
    // The real links are written by the shell; the stand-in leaves a note of them.
    EXPECT_EQ(Read("C:\\Start\\Programs\\Merovex\\Merovex.lnk").substr(0, 7), "target=");
}

// The Start menu folder cannot be entered or made: the run time's error, no
// link, no scheme, and nothing made anywhere else instead.
TEST_F(OptionsPage, AMenuFolderThatCannotBeUsedStopsLinksAndScheme) {
    // The shell folder paths are read from this user key.
    const std::string shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    struct Row {
        const char* what;
        std::function<void(WizardTest&)> arrange;
        const char* message;
    } rows[] = {
        {"a file named like the menu folder", [](WizardTest& t) { t.Write("C:\\Start\\Programs\\Merovex", "a file"); },
         "I/O error 183."},
        {"an empty Programs value",
         [&](WizardTest&) {
             platform::posix::SetRegistryValue(RegRoot::CurrentUser, shell, "Programs", platform::RegValueType::String,
                                               "");
         },
         "I/O error 123."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrange(*this);
        Restart();
        InstallInto("C:\\Program Files\\Merovex");
        Journal();
        Click(*form->RxSpeedButton8);
        // The message is the only journal line: no link and no scheme entry were written.
        EXPECT_EQ(Journal(), std::vector<std::string>{std::string("message box Merovex Setup: ") + row.message});
        EXPECT_EQ(form->WizardStage, 1000) << "the finished page shows all the same";
        EXPECT_TRUE(form->RxLabel3->Showing());
        // With the menu folder unusable, nothing with its name is made in the current folder,
        // which is the installation folder, and no product INI is written.
        EXPECT_FALSE(Exists("C:\\Program Files\\Merovex\\Merovex"));
        EXPECT_FALSE(Exists("C:\\Program Files\\Merovex\\mx.ini"));
        form.reset();
    }
}

TEST_F(OptionsPage, EmptyShellFoldersGetNoLink) {
    const std::string shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // Empty folder values mean no link is made there. The scheme entry is still written.
    platform::posix::SetRegistryValue(RegRoot::CurrentUser, shell, "Desktop", platform::RegValueType::String, "");
    platform::posix::SetRegistryValue(RegRoot::CurrentUser, shell, "Startup", platform::RegValueType::String, "");
    platform::posix::SetRegistryValue(RegRoot::CurrentUser,
                                      "Software\\Microsoft\\Windows\\CurrentVersion\\GrpConv\\MapGroups",
                                      "Quick Launch", platform::RegValueType::String, "");
    for (int k = 1; k < 4; ++k)
        form->Ch[k]->SetChecked(true);
    // Ch[0] is turned off so the menu links do not appear in the journal.
    form->Ch[0]->SetChecked(false);
    Click(*form->RxSpeedButton8);
    EXPECT_EQ(Journal(), std::vector<std::string>{"ini C:\\Program Files\\Merovex\\mx.ini [Global] Init_scheme=5"});
}

TEST_F(OptionsPage, ANonTextFolderValueStopsTheRest) {
    // The Desktop value is stored as a DWord, so reading it as text fails.
    platform::posix::SetRegistryValue(RegRoot::CurrentUser,
                                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                      "Desktop", platform::RegValueType::DWord, std::string("\x01\0\0\0", 4));
    form->Ch[1]->SetChecked(true);
    Click(*form->RxSpeedButton8);
    auto journal = Journal();
    // Two lines come before the box, and nothing is written after it.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal.back(), "message box Merovex Setup: Invalid data type for 'Desktop'");
}

TEST_F(OptionsPage, ShellLinkFailuresAreReported) {
    struct Row {
        // The failure kind and code are passed to the forced shell link failure. Code 5 comes back
        // as its system message.
        platform::ShellLinkResult::Failure failure;
        std::int32_t code;
        const char* message;
    } rows[] = {
        {platform::ShellLinkResult::NoInterface, 0, "Interface not supported."},
        {platform::ShellLinkResult::CreateFailed, 5, "Access is denied."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        platform::posix::FailShellLinks(row.failure, row.code);
        // The first row uses the fixture's form; later rows restart after the reset.
        if (!form) {
            Restart();
            InstallInto("C:\\Program Files\\Merovex");
        }
        Journal();
        Click(*form->RxSpeedButton8);
        EXPECT_EQ(Journal(), std::vector<std::string>{std::string("message box Merovex Setup: ") + row.message});
        form.reset();
    }
}

TEST_F(OptionsPage, TheSchemeEntryKeepsTheRestOfTheProductsIni) {
    // The INI already holds other keys and a second section. Next must replace only Init_scheme.
    Write("C:\\Program Files\\Merovex\\mx.ini", "[Global]\r\nLanguage=en\r\nInit_scheme=3\r\n[Panels]\r\nLeft=1\r\n");
    Click(*form->Cap[1]);
    Click(*form->RxSpeedButton8);
    const std::string ini = Read("C:\\Program Files\\Merovex\\mx.ini");
    EXPECT_NE(ini.find("Language=en"), std::string::npos);
    EXPECT_NE(ini.find("Init_scheme=2"), std::string::npos);
    EXPECT_EQ(ini.find("Init_scheme=3"), std::string::npos);
    EXPECT_NE(ini.find("Left=1"), std::string::npos);
}

} // namespace
} // namespace mx::test
