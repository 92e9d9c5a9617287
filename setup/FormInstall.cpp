#include <cctype>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "resources/form/FormInstall.h"
#include "setup/Inst.h"
#include "vcl/Application.h"
#include "vcl/Backend.h"

namespace mx::setup {
namespace {

template <class T> T* Find(vcl::TForm& form, const std::string& name) {
    auto* control = dynamic_cast<T*>(form.FindComponent(name));
    if (!control) throw Exception("The window has no control " + name);
    return control;
}

constexpr const char* kApplicationTitle = "Merovex Setup";

} // namespace

TFormInstall::TFormInstall(bool unattended) : vcl::TForm("FormInstall"), unattended_(unattended) {
    using namespace std::placeholders;
    vcl::THandlerTable handlers;
    auto notify = [&](const char* name, void (TFormInstall::*method)(TObject*)) {
        handlers.notify[name] = [this, method](TObject* sender) { (this->*method)(sender); };
    };
    notify("Button1Click", &TFormInstall::Button1Click);
    notify("Button2Click", &TFormInstall::Button2Click);
    notify("Button3Click", &TFormInstall::Button3Click);
    notify("Button4Click", &TFormInstall::Button4Click);
    notify("Button5Click", &TFormInstall::Button5Click);
    notify("RxSpeedButton7Click", &TFormInstall::RxSpeedButton7Click);
    notify("RxSpeedButton8Click", &TFormInstall::RxSpeedButton8Click);
    handlers.mouse["RxLabel6MouseDown"] = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        RxLabel6MouseDown(s, b, sh, x, y);
    };
    for (int k = 1; k <= 5; ++k) {
        auto select = [this, k](TObject*, TMouseButton, TShiftState, int, int) { SelectScheme(k); };
        handlers.mouse["Cap" + std::to_string(k) + "MouseDown"] = select;
        handlers.mouse["Check" + std::to_string(k) + "MouseDown"] = select;
        handlers.notify["Check" + std::to_string(k) + "Click"] = [this, k](TObject*) { SelectScheme(k); };
    }
    for (int k = 1; k <= 4; ++k)
        handlers.mouse["Cp" + std::to_string(k) + "MouseDown"] =
            [this, k](TObject*, TMouseButton, TShiftState, int, int) { Ch[k - 1]->SetChecked(!Ch[k - 1]->Checked()); };

    KeyPreview = true;
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
    OnKeyDown = [this](TObject* sender, std::uint16_t& key, TShiftState shift) { FormKeyDown(sender, key, shift); };

    // The title is the application's from its start: the drive question that
    // the component's stored settings can raise while the window is made
    // carries it, long before FormCreate sets it again.
    vcl::Application().Title = kApplicationTitle;
    // The component comes with the window, before FormCreate runs.
    SetUpComponent();
    vcl::LoadForm(*this, resources::FormInstallDescription(), handlers);
    BindControls();
    Loaded();
}

TFormInstall::~TFormInstall() { Destroy(); }

void TFormInstall::BindControls() {
    Panel4 = Find<vcl::TPanel>(*this, "Panel4");
    Panel2 = Find<vcl::TPanel>(*this, "Panel2");
    Panel1 = Find<vcl::TPanel>(*this, "Panel1");
    Image2 = Find<vcl::TImage>(*this, "Image2");
    Image1 = Find<vcl::TImage>(*this, "Image1");
    Bevel1 = Find<vcl::TBevel>(*this, "Bevel1");
    Bevel2 = Find<vcl::TBevel>(*this, "Bevel2");
    Label8 = Find<vcl::TLabel>(*this, "Label8");
    Label7 = Find<vcl::TLabel>(*this, "Label7");
    Label1 = Find<vcl::TLabel>(*this, "Label1");
    Label2 = Find<vcl::TLabel>(*this, "Label2");
    RxLabel1 = Find<vcl::TRxLabel>(*this, "RxLabel1");
    RxLabel4 = Find<vcl::TRxLabel>(*this, "RxLabel4");
    RxLabel3 = Find<vcl::TRxLabel>(*this, "RxLabel3");
    RxLabel6 = Find<vcl::TRxLabel>(*this, "RxLabel6");
    RxSpeedButton1 = Find<vcl::TRxSpeedButton>(*this, "RxSpeedButton1");
    RxSpeedButton2 = Find<vcl::TRxSpeedButton>(*this, "RxSpeedButton2");
    RxSpeedButton3 = Find<vcl::TRxSpeedButton>(*this, "RxSpeedButton3");
    RxSpeedButton4 = Find<vcl::TRxSpeedButton>(*this, "RxSpeedButton4");
    RxSpeedButton6 = Find<vcl::TRxSpeedButton>(*this, "RxSpeedButton6");
    RxSpeedButton7 = Find<vcl::TRxSpeedButton>(*this, "RxSpeedButton7");
    RxSpeedButton8 = Find<vcl::TRxSpeedButton>(*this, "RxSpeedButton8");
    VB1 = Find<vcl::TRxSpeedButton>(*this, "VB1");
    VB2 = Find<vcl::TRxSpeedButton>(*this, "VB2");
    G = Find<vcl::TGauge>(*this, "G");
    Edit1 = Find<vcl::TDirectoryEdit>(*this, "Edit1");
    CheckBox1 = Find<vcl::TCheckBox>(*this, "CheckBox1");
    for (int k = 0; k < 5; ++k) {
        Check[k] = Find<vcl::TCheckBox>(*this, "Check" + std::to_string(k + 1));
        Cap[k] = Find<vcl::TLabel>(*this, "Cap" + std::to_string(k + 1));
    }
    for (int k = 0; k < 4; ++k) {
        Ch[k] = Find<vcl::TCheckBox>(*this, "Ch" + std::to_string(k + 1));
        Cp[k] = Find<vcl::TLabel>(*this, "Cp" + std::to_string(k + 1));
    }
}

// The component's stored settings. The stored archive name is a file of the
// machine the window was designed on; writing it (and the type) runs detection,
// which normally ends quietly in "file open error".
void TFormInstall::SetUpComponent() {
    UZip.SetFileSpec(archive::TStringList{"*.*"});
    UZip.ProgressNotify = archive::Five;
    UZip.SetZipCmntBufSize(2000);
    UZip.CpuType = archive::cptAuto;
    UZip.OnBegin = [this](archive::TZipCommon* s, const std::string& fn, std::int32_t rec, bool& extract) {
        UZipBegin(s, fn, rec, extract);
    };
    UZip.OnFileExists = [this](archive::TZipCommon* s, const std::string& fn, archive::TDateTime date, bool& accept) {
        UZipFileExists(s, fn, date, accept);
    };
    UZip.OnProgress = [this](archive::TZipCommon* s, std::uint8_t progress) { UZipProgress(s, progress); };
    // Each file takes its name only once it is whole: one cut short by a
    // failure, or by the end of the process, is never found later as a
    // settings file of the user's.
    UZip.ReplaceFiles = true;
    // Every entry that fails (a damaged one, a local header not where the
    // directory says, a directory short of its entries) must stop the
    // installation: the run tells each once, on this one channel.
    UZip.OnOutcome = [this](const archive::EntryReport& report) { UZipOutcome(report); };
    UZip.ProcessMessages = [] { vcl::Application().ProcessMessages(); };
    UZip.AskRetry = [](const std::string& text) {
        return vcl::Backend().AskRetryCancel(vcl::Application().Title, text);
    };
    UZip.SetArchiveFile("C:\\Merovex\\Setup\\data.res");
    UZip.SetArcType(archive::atFileOpenErr);
}

void TFormInstall::FormCreate(TObject*) {
    std::string windows;
    WinRoot(windows);
    // The default folder lies on the Windows drive.
    const char drive = windows.empty() ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(windows[0])));
    Edit1->SetText(std::string(1, drive) + ":\\Program Files\\Merovex");

    SetWidth(359);
    SetHeight(268);

    std::string exeFolder = platform::FolderPart(platform::ModuleFileName());
    if (exeFolder.size() > 3 && exeFolder.back() == '\\') exeFolder.pop_back();
    std::string sound = exeFolder;
    if (sound.size() != 3) sound += '\\';
    if (!unattended_) platform::PlaySoundAsync(sound + "Music.wav");

    WizardStage = 1;
    IniWriter = std::make_unique<vcl::TIniFile>("mx.ini");
    vcl::Application().Title = kApplicationTitle;
    Panel4->SetBounds(0, 0, 355, Panel4->Height());

    SourceFolder = platform::CurrentFolder();
    if (SourceFolder.size() != 3) SourceFolder += '\\';

    RegReader = std::make_unique<vcl::TRegistry>(platform::RegRoot::CurrentUser);
    RegReader->OpenKey("\\", false);
    RegReader->OpenKey(kShellFolders, false);
    ProgramsFolder = RegReader->ReadString("Programs");
}

void TFormInstall::FormDestroy(TObject*) {
    if (RegReader) RegReader->CloseKey();
    RegReader.reset();
}

void TFormInstall::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
    if (WizardStage == 1000 && Key == 82) CheckBox1->SetChecked(!CheckBox1->Checked());
    if (Key == vcl::vkEscape) Close();
    if (Key == vcl::vkReturn) {
        // One press runs one page's action, though that action moves the stage.
        switch (WizardStage) {
        case 1: Button1Click(this); break;
        case 2: Button5Click(this); break;
        case 3: RxSpeedButton8Click(this); break;
        case 1000: Button3Click(this); break;
        default: break;
        }
    }
}

void TFormInstall::WinRoot(std::string& Text) { Text = platform::WindowsFolder(); }

void TFormInstall::WinType(std::string& Text) {
    const auto version = platform::GetOsVersion();
    if (version.platformId == 1)
        Text = "Win95";
    else if (version.platformId == 2)
        Text = "WinNT";
}

} // namespace mx::setup
