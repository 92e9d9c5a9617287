/*
 * Runs the installation form with no window. TInstallLog writes lines to an optional file, and
 * TUnattendedBackend takes the place of the UI backend while it exists. That backend turns every
 * message box into a log line and counts it. RunUnattended presses the form's buttons in wizard
 * order inside the application's guard. It reads the stage the form reached and, once the install
 * is done, runs the options step, where any new box counts as a failure. The backend is built
 * before the form and destroyed after it, so it stays the registered backend for the whole run.
 */
#include "setup/UnattendedInstall.h"

#include "platform/File.h"
#include "setup/Inst.h"
#include "vcl/Application.h"
#include "vcl/Backend.h"

namespace mx::setup {
namespace {

// Lines written as they come, so a log of a run that ends badly still says
// how far it got.
class TInstallLog {
public:
    explicit TInstallLog(const std::string& file) {
        // An empty name never opens a file, and a nonzero result from Create closes it again;
        // either way IsOpen is false and Line writes nothing.
        if (!file.empty() && file_.Create(file) != 0) file_.Close();
    }
    void Line(const std::string& text) {
        if (!file_.IsOpen()) return;
        const std::string line = text + "\r\n";
        std::size_t written = 0;
        file_.Write(line.data(), line.size(), written);
    }

private:
    platform::File file_;
};

// No window: a message box becomes a line of the log, and a question is
// answered Cancel, as no one is there to act on it.
class TUnattendedBackend final : public vcl::TBackend {
public:
    // Registers itself as the backend when constructed and clears the registration when destroyed;
    // copying is deleted so that no second object can clear the registration early.
    explicit TUnattendedBackend(TInstallLog& log) : log_(log) { vcl::SetBackend(this); }
    ~TUnattendedBackend() override { vcl::SetBackend(nullptr); }
    TUnattendedBackend(const TUnattendedBackend&) = delete;
    TUnattendedBackend& operator=(const TUnattendedBackend&) = delete;

    void ControlChanged(vcl::TControl&, vcl::TChange) override {}
    void FocusControl(vcl::TWinControl&) override {}
    void RunMessageLoop() override {}
    void ProcessMessages() override {}
    void Terminated() override {}
    void ShowErrorBox(const std::string&, const std::string& text) override {
        ++boxes;
        log_.Line("Error: " + text);
    }
    // Counts as a box like ShowErrorBox, and returns false, which is Cancel, so any retry loop in
    // the form gives up on the first failure.
    bool AskRetryCancel(const std::string&, const std::string& text) override {
        ++boxes;
        log_.Line("Error: " + text);
        return false;
    }
    std::optional<std::string> SelectFolder(const std::string&) override { return std::nullopt; }
    std::intptr_t MainWindowHandle() override { return 0; }

    // Read just before and just after the options step; a difference means that step raised at
    // least one box.
    int boxes = 0;

private:
    TInstallLog& log_;
};

} // namespace

TExitStatus RunUnattended(const TSetupCommand& command) {
    TInstallLog log(command.logFile);
    TUnattendedBackend backend(log);
    // Stays esFailed when the guarded body ends before reaching one of the assignments below.
    TExitStatus status = esFailed;
    vcl::Application().Guard([&] {
        TFormInstall form(true);
        vcl::Application().SetMainForm(&form);
        // Set before the first button press, so the value is in place when the pages read the
        // folder.
        if (command.folder) form.PresetFolder = *command.folder;
        form.Button1Click(&form);
        log.Line("Installing Merovex into " + form.InstallFolder());
        // Guarded apart from the outer body, so the stage check, Destroy and SetMainForm(nullptr)
        // that follow still run when the install step throws.
        vcl::Application().Guard([&] { form.Button5Click(&form); });
        // Stage 3 is taken as a finished install. Below it, the form's own status is kept, except
        // that esInstalled becomes esFailed because the stage contradicts it.
        if (form.WizardStage != 3) {
            status = form.ExitStatus() != esInstalled ? form.ExitStatus() : esFailed;
        } else {
            log.Line("Installed Merovex into " + form.InstallFolder());
            const int boxesBefore = backend.boxes;
            vcl::Application().Guard([&] { form.RxSpeedButton8Click(&form); });
            // For example, 2 boxes before the step and 3 after give esOptionsFailed; an unchanged
            // count gives esInstalled.
            status = backend.boxes == boxesBefore ? esInstalled : esOptionsFailed;
        }
        form.Destroy();
        vcl::Application().SetMainForm(nullptr);
    });
    // Written after the outer guard, so the final status also reaches the log when the body
    // failed.
    log.Line("Exit status " + std::to_string(status));
    return status;
}

} // namespace mx::setup
