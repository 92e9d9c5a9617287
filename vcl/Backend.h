#pragma once
// What the controls need from whatever shows them. The controls keep all their
// state themselves and tell the back end what changed; the Win32 back end
// mirrors that into real windows, the headless one (tests) shows nothing.
#include <cstdint>
#include <optional>
#include <string>

namespace mx::vcl {

class TControl;
class TWinControl;
class TForm;

enum class TChange {
    Created, // the control exists and has its first state
    Parent,  // moved to another parent (it is now the topmost child there)
    Bounds,  // left, top, width or height
    Visible,
    Enabled,
    Caption, // caption or text
    State,   // checked, progress, picture, focus-independent look
    Font,
    Destroyed // about to go away
};

class TBackend {
public:
    virtual ~TBackend() = default;
    virtual void ControlChanged(TControl& control, TChange change) = 0;
    virtual void FocusControl(TWinControl& control) = 0;
    // Runs the message loop until the application is terminated.
    virtual void RunMessageLoop() = 0;
    // Handles what is pending and returns.
    virtual void ProcessMessages() = 0;
    // The application has been terminated: the loop is to end.
    virtual void Terminated() = 0;
    // A modal message box with an error icon and an OK button.
    virtual void ShowErrorBox(const std::string& title, const std::string& text) = 0;
    // A modal question with Retry and Cancel buttons and an error icon; true
    // for Retry.
    virtual bool AskRetryCancel(const std::string& title, const std::string& text) {
        (void)title;
        (void)text;
        return false;
    }
    // The folder-selection dialog, started in initialFolder; the chosen folder,
    // or nothing when the user cancels.
    virtual std::optional<std::string> SelectFolder(const std::string& initialFolder) = 0;
    // The system handle of the main window (0 when there is none).
    virtual std::intptr_t MainWindowHandle() = 0;
};

// The back end every control reports to; tests install the headless one.
TBackend& Backend();
void SetBackend(TBackend* backend);

} // namespace mx::vcl
