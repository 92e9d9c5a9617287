#pragma once
// The back end that shows the controls in real windows. Forms, panels, check
// boxes and directory boxes get a window each; labels, pictures, bevels, gauges
// and speed buttons are painted by the window they sit on, in the order of its
// controls. What the user does with mouse and keyboard goes back to the model,
// always through the application's guard, so no handler's exception crosses
// the message loop.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "vcl/Backend.h"
#include "vcl/Control.h"
#include "vcl/StdControls.h"

// After the model's headers: some of its constants share names with macros of
// the system headers.
#include "vcl/win32/Painting.h"

namespace mx::vcl {

class TWin32Backend final : public TBackend {
public:
    // Installs itself as the back end; the destructor uninstalls it and
    // destroys every window it made.
    explicit TWin32Backend(HINSTANCE instance);
    ~TWin32Backend() override;
    TWin32Backend(const TWin32Backend&) = delete;
    TWin32Backend& operator=(const TWin32Backend&) = delete;
    // The window class of forms: how another process finds the wizard's window.
    static const char* FormClassName();

    void ControlChanged(TControl& control, TChange change) override;
    void FocusControl(TWinControl& control) override;
    void RunMessageLoop() override;
    void ProcessMessages() override;
    void Terminated() override;
    void ShowErrorBox(const std::string& title, const std::string& text) override;
    bool AskRetryCancel(const std::string& title, const std::string& text) override;
    std::optional<std::string> SelectFolder(const std::string& initialFolder) override;
    std::intptr_t MainWindowHandle() override;

    // For test drivers. The window of a windowed control (null for a control
    // drawn on its parent, or before its window exists).
    HWND WindowOf(TControl& control);
    // The window that receives the control's mouse input: its own, or its parent's.
    HWND InputWindowOf(TControl& control);
    // The control's rectangle in InputWindowOf's client area, and on the screen
    // (for a form: its whole window).
    RECT ClientRect(TControl& control);
    RECT ScreenRect(TControl& control);
    // The text box and the glyph button inside a directory box.
    HWND EditWindowOf(TControl& control);
    HWND ButtonWindowOf(TControl& control);
    // Posts a left press and release at the middle of the control.
    bool PostClick(TControl& control);
    // The main form's window, frame included, as a 24-bit BMP file.
    bool SaveScreenshot(const std::string& bmpPath);

private:
    struct TNative;
    struct TPlacement {
        HWND host = nullptr;
        RECT rect{};
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(TNative& native, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleMouse(TNative& native, UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleCheckBoxInput(TNative& native, UINT message, WPARAM wParam, LPARAM lParam);
    void HandleEditCommand(TNative& native, WPARAM wParam);
    void Paint(TNative& native, HWND window);

    void RegisterClasses();
    TNative* Find(const TControl& control);
    TNative* Ensure(TWinControl& control);
    void Drop(const TControl& control);
    void ApplyAll(TNative& native);
    void WindowedChanged(TNative& native, TChange change);
    void GraphicChanged(TControl& control);
    void ShowForm(TNative& native);
    void LayoutDirectoryEdit(TNative& native);
    void SyncEditText(TNative& native);
    void FocusArrived(TNative& native);
    void KeepFocusSomewhere(HWND lost);
    HWND FocusTarget(TNative& native) const;

    TForm* FormOf(HWND window);
    bool PreTranslate(const MSG& msg);
    void Dispatch(MSG& msg);

    HINSTANCE instance_;
    win32::TGdiCache cache_;
    std::unordered_map<const TControl*, std::unique_ptr<TNative>> natives_;
    std::unordered_map<const TControl*, TPlacement> placed_;
    bool quit_ = false;
    bool closing_ = false;
};

} // namespace mx::vcl
