#pragma once
// The setup wizard's one window. Its pages are panels and groups of controls that
// the handlers show, hide and move; WizardStage says which page is on show and
// only moves forward: 1 welcome (and its read-me view), 2 folder page (also while
// the installation runs), 3 options page, 1000 finished page.
#include <memory>
#include <optional>
#include <string>

#include "archive/UnZIP.h"
#include "setup/InstallFailure.h"
#include "setup/PayloadCheck.h"
#include "vcl/Form.h"
#include "vcl/IniFile.h"
#include "vcl/Registry.h"
#include "vcl/StdControls.h"

namespace mx::setup {

using vcl::TMouseButton;
using vcl::TObject;
using vcl::TShiftState;

// Where the user's shell keeps the paths of its folders (Programs, Desktop, Startup).
inline constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class TInstallJournal;

class TFormInstall : public vcl::TForm {
public:
    // Makes every control from the form description, then runs FormCreate.
    // An unattended window is never shown and plays no sound.
    explicit TFormInstall(bool unattended = false);
    ~TFormInstall() override;

    // --- window-wide state ---
    int WizardStage = 0;
    std::string SourceFolder;
    std::string ProgramsFolder;
    std::unique_ptr<vcl::TIniFile> IniWriter;
    std::unique_ptr<vcl::TRegistry> RegReader;
    archive::TUnZIP UZip;

    // --- controls ---
    vcl::TPanel *Panel4, *Panel2, *Panel1;
    vcl::TImage *Image2, *Image1;
    vcl::TBevel *Bevel1, *Bevel2;
    vcl::TLabel *Label8, *Label7, *Label1, *Label2;
    vcl::TRxLabel *RxLabel1, *RxLabel4, *RxLabel3, *RxLabel6;
    vcl::TRxSpeedButton *RxSpeedButton1, *RxSpeedButton2, *RxSpeedButton3, *RxSpeedButton4, *RxSpeedButton6,
        *RxSpeedButton7, *RxSpeedButton8, *VB1, *VB2;
    vcl::TGauge* G;
    vcl::TDirectoryEdit* Edit1;
    vcl::TCheckBox *CheckBox1, *Check[5], *Ch[4];
    vcl::TLabel *Cap[5], *Cp[4];
    // The frame Next puts around the folder box; made at run time.
    vcl::TBevel* FolderFrame = nullptr;

    // --- start-up, keys and system queries ---
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
    void WinRoot(std::string& Text);
    void WinType(std::string& Text);

    // --- welcome, read-me, folder and finished page buttons ---
    void Button2Click(TObject* Sender);
    void RxSpeedButton7Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void RxLabel6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // --- the installation ---
    void CopyActivate();
    void UZipFileExists(archive::TZipCommon* Sender, const std::string& FN, archive::TDateTime FileDate, bool& Accept);
    void UZipBegin(archive::TZipCommon* Sender, const std::string& FN, std::int32_t RecNum, bool& Extract);
    void UZipProgress(archive::TZipCommon* Sender, std::uint8_t Progress);
    // Notes the first entry of the run that did not come out whole (a full disk,
    // a damaged archive), so the installation does not end as a success.
    void UZipOutcome(const archive::EntryReport& report);
    bool Installing() const { return installing_; }
    // Learns what the installation will write, before anything is written:
    // the archive whole, no file it replaces in use, room on the drive.
    // Raises EInstallFailure (or EInstallDeclined) when it cannot go ahead.
    void CheckBeforeInstall();
    // How the last installation ended (esInstalled before any).
    TExitStatus ExitStatus() const { return exitStatus_; }
    // A folder given on the command line: the folder page offers it instead
    // of the one recorded by an earlier run.
    std::string PresetFolder;

    // --- options and finished pages ---
    // Scheme k (1-5) becomes the one checked. Every change the user makes to a
    // scheme box or its caption (a press, a release, a click of the box by the
    // mouse or the space bar) comes here, so exactly one stays checked.
    void SelectScheme(int k);
    void RxSpeedButton8Click(TObject* Sender);
    void CreateShortcut(const std::string& target, const std::string& arguments, const std::string& workingFolder,
                        const std::string& linkFile);

    std::string InstallFolder() const { return Edit1->Text(); }

private:
    void BindControls();
    void SetUpComponent();
    void WriteSupportLibraries();
    void BuildOptionsPage();
    // The steps of CopyActivate, each change noted in journal_.
    void Install();
    EInstallFailure ExtractionFailure() const;
    // After a failure the page can be used again: another folder, Install again.
    void ReopenFolderPage();
    void BuildFinishedPage();
    std::string SystemFolderName();

    bool unattended_ = false;
    bool installing_ = false;
    TExitStatus exitStatus_ = esInstalled;
    // What the coming installation writes; learnt by CheckBeforeInstall.
    std::optional<TPayload> payload_;
    // The changes of the installation under way, to undo on a failure.
    TInstallJournal* journal_ = nullptr;
    // The first entry of the current run that failed (Extracted while none has).
    archive::EntryReport failedEntry_;
};

} // namespace mx::setup
