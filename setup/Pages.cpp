#include "setup/Inst.h"
#include "vcl/Exceptions.h"
#include "vcl/FileUtil.h"

namespace mx::setup {
namespace {

// Clears a flag when the work it guards ends, also by an exception.
class TRunningFlag {
public:
    explicit TRunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~TRunningFlag() { flag_ = false; }
    TRunningFlag(const TRunningFlag&) = delete;
    TRunningFlag& operator=(const TRunningFlag&) = delete;

private:
    bool& flag_;
};

constexpr int SW_SHOW = 5;

} // namespace

void TFormInstall::Button2Click(TObject*) {
    RxLabel1->Hide();
    RxLabel4->Show();
    RxSpeedButton1->Hide();
    RxSpeedButton2->Hide();
    RxSpeedButton3->Hide();
    RxSpeedButton7->Show();
    Label8->SetCaption("                  Readme");
}

void TFormInstall::RxSpeedButton7Click(TObject*) {
    RxLabel4->Hide();
    RxLabel1->Show();
    RxSpeedButton1->Show();
    RxSpeedButton2->Show();
    RxSpeedButton3->Show();
    RxSpeedButton7->Hide();
    Label8->SetCaption("Installation of Merovex");
}

void TFormInstall::Button1Click(TObject*) {
    {
        vcl::TRegistry registry(platform::RegRoot::CurrentUser);
        registry.OpenKey("\\", false);
        registry.OpenKey("Software\\Merovex", false);
        const std::string previous = registry.ReadString("Install_Path");
        if (!PresetFolder.empty())
            Edit1->SetText(PresetFolder);
        else if (!previous.empty())
            Edit1->SetText(previous);
    }
    Panel2->SetBounds(0, 0, Panel2->Width() - 3, Panel2->Height() - 1);
    Image2->SetParent(Panel2);
    Image2->SetAlign(vcl::TAlign::alClient);
    Panel4->Hide();
    Panel2->Show();

    FolderFrame = &Create<vcl::TBevel>("");
    FolderFrame->SetParent(Panel2);
    FolderFrame->SetShape(vcl::TBevelShape::bsFrame, vcl::TBevelStyle::bsLowered);
    FolderFrame->SetBounds(16, 24, 321, 113);

    auto place = [this](vcl::TControl* control, int left, int top) {
        control->SetParent(Panel2);
        control->SetLeft(left);
        control->SetTop(top);
    };
    place(Label1, 70, 160);
    place(Label7, 32, 40);
    place(VB1, 102, 200);
    place(VB2, 186, 200);
    place(RxSpeedButton4, 232, 96);

    WizardStage = 2;
    Edit1->SetFocus();
}

void TFormInstall::Button4Click(TObject*) { Edit1->ButtonClick(); }

void TFormInstall::Button5Click(TObject*) {
    // The archive is unpacked with the message loop running, so Enter can reach
    // Install again meanwhile; one installation at a time.
    if (installing_) return;
    TRunningFlag running(installing_);
    VB1->SetEnabled(false);
    VB2->SetEnabled(false);
    Edit1->SetEnabled(false);
    RxSpeedButton4->SetEnabled(false);
    try {
        // What can stop the installation is found before it writes anything,
        // the folder recorded below included.
        payload_.reset();
        if (!Edit1->Text().empty()) CheckBeforeInstall();
        {
            // A key that cannot be opened leaves the registry object where it was,
            // on the root: the key and the value would land in HKEY_CURRENT_USER
            // itself and the next run would not find the folder. Stop instead.
            vcl::TRegistry registry(platform::RegRoot::CurrentUser);
            registry.OpenKey("\\", false);
            if (!registry.OpenKey("Software", false)) throw vcl::ERegistryException("Failed to create key Merovex");
            registry.CreateKey("Merovex");
            registry.OpenKey("\\", false);
            if (!registry.OpenKey("Software\\Merovex", false))
                throw vcl::ERegistryException("Failed to set data for 'Install_Path'");
            registry.WriteString("Install_Path", Edit1->Text());
        }
        G->SetParent(Panel2);
        G->Show();
        if (!Edit1->Text().empty()) {
            CopyActivate();
            exitStatus_ = esInstalled;
        }
    } catch (const EInstallDeclined& declined) {
        exitStatus_ = declined.Status();
        ReopenFolderPage();
        return;
    } catch (const EInstallFailure& failure) {
        exitStatus_ = failure.Status();
        ReopenFolderPage();
        throw;
    } catch (...) {
        exitStatus_ = esFailed;
        ReopenFolderPage();
        throw;
    }
    if (FolderFrame) FolderFrame->Hide();
}

void TFormInstall::ReopenFolderPage() {
    payload_.reset();
    G->SetProgress(0);
    G->Hide();
    for (vcl::TControl* control : std::initializer_list<vcl::TControl*>{VB1, VB2, Edit1, RxSpeedButton4})
        control->SetEnabled(true);
}

void TFormInstall::Button3Click(TObject*) {
    if (WizardStage == 1000 && CheckBox1->Checked()) vcl::LaunchFile("mx.exe", "", Edit1->Text(), SW_SHOW);
    Close();
}

void TFormInstall::RxLabel6MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    CheckBox1->SetChecked(!CheckBox1->Checked());
}

} // namespace mx::setup
