/*
 * Handles the options page after installation: one scheme chosen out of five check boxes,
 * shortcuts picked with four others, and the switch to the finished page. RxSpeedButton8Click
 * hides the options controls and shows the finished page. It then creates each chosen shortcut and
 * writes the scheme number into mx.ini in the installation folder. A shortcut that fails throws
 * before the scheme is written.
 */
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "setup/Inst.h"
#include "vcl/Exceptions.h"

namespace mx::setup {
namespace {

constexpr const char* kMapGroups = "Software\\Microsoft\\Windows\\CurrentVersion\\GrpConv\\MapGroups";

// A folder of the user's shell, read when it is needed, never cached.
std::string ReadShellFolder(const char* key, const char* value) {
    vcl::TRegistry registry(platform::RegRoot::CurrentUser);
    registry.OpenKey("\\", false);
    registry.OpenKey(key, false);
    return registry.ReadString(value);
}

} // namespace

void TFormInstall::SelectScheme(int k) {
    // k is 1-based, 1 to 5. SelectScheme(3) checks Check[2] and clears the other four, so the
    // boxes act as one choice.
    Check[k - 1]->SetChecked(true);
    for (int other = 1; other <= 5; ++other)
        if (other != k) Check[other - 1]->SetChecked(false);
}

void TFormInstall::BuildFinishedPage() {
    Bevel1->SetParent(Panel2);
    auto place = [this](vcl::TControl* control, int left, int top) {
        control->SetParent(Panel2);
        control->SetLeft(left);
        control->SetTop(top);
    };
    place(RxLabel3, 58, 110);
    RxLabel3->Show();
    place(RxLabel6, 120, 146);
    RxLabel6->Show();
    place(CheckBox1, 104, 146);
    CheckBox1->Show();
    place(RxSpeedButton6, 150, 170);
    // Button3Click launches the program only at stage 1000, when CheckBox1 is also checked.
    WizardStage = 1000;
    place(Image1, 165, 65);
    Image1->Show();
}

void TFormInstall::RxSpeedButton8Click(TObject*) {
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{RxSpeedButton4, VB1, VB2, Edit1, Label7, Label1})
        c->Hide();
    BuildFinishedPage();
    G->Hide();
    for (int k = 0; k < 5; ++k) {
        Check[k]->Hide();
        Cap[k]->Hide();
    }
    for (int k = 0; k < 4; ++k) {
        Ch[k]->Hide();
        Cp[k]->Hide();
    }
    RxSpeedButton8->Hide();
    Label2->Hide();

    const std::string program = InstallFolder() + "\\mx.exe";
    if (Ch[0]->Checked()) {
        // The group folder is made relative to ProgramsFolder, and two links are placed in it: one
        // to the program and one to readme.txt.
        CheckIo(platform::SetCurrentFolder(ProgramsFolder));
        if (!platform::FolderExists("Merovex")) CheckIo(platform::CreateFolder("Merovex"));
        CreateShortcut(program, "", InstallFolder(), ProgramsFolder + "\\Merovex\\Merovex.lnk");
        CreateShortcut(InstallFolder() + "\\readme.txt", "", InstallFolder(), ProgramsFolder + "\\Merovex\\Readme.lnk");
    }
    // A shell folder that is not set gets no link: an empty value would put the
    // link at the root of the current drive.
    if (Ch[1]->Checked()) {
        const std::string desktop = ReadShellFolder(kShellFolders, "Desktop");
        if (!desktop.empty()) CreateShortcut(program, "", InstallFolder(), desktop + "\\Merovex.lnk");
    }
    if (Ch[2]->Checked()) {
        const std::string quickLaunch = ReadShellFolder(kMapGroups, "Quick Launch");
        if (!quickLaunch.empty()) CreateShortcut(program, "", InstallFolder(), quickLaunch + "\\Merovex.lnk");
    }
    if (Ch[3]->Checked()) {
        const std::string startup = ReadShellFolder(kShellFolders, "Startup");
        if (!startup.empty()) CreateShortcut(program, "", InstallFolder(), startup + "\\Merovex.lnk");
    }

    int scheme = 0;
    // The last checked box wins. With none checked, 0 is written; with the third checked, "3" is
    // written.
    for (int k = 0; k < 5; ++k)
        if (Check[k]->Checked()) scheme = k + 1;
    vcl::TIniFile settings(InstallFolder() + "\\mx.ini");
    settings.WriteString("Global", "Init_scheme", std::to_string(scheme));
}

void TFormInstall::CreateShortcut(const std::string& target, const std::string& arguments,
                                  const std::string& workingFolder, const std::string& linkFile) {
    // A failure to create the link becomes EOleSysError with the system's text and code. A missing
    // interface becomes EIntfCastError.
    const auto result = platform::WriteShellLink(target, arguments, workingFolder, linkFile);
    switch (result.failure) {
    case platform::ShellLinkResult::CreateFailed:
        throw vcl::EOleSysError(platform::SystemErrorText(result.code), result.code);
    case platform::ShellLinkResult::NoInterface: throw vcl::EIntfCastError();
    case platform::ShellLinkResult::None: break;
    }
}

} // namespace mx::setup
