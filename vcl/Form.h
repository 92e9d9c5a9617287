#pragma once
// A form: the top-level window, owner of every control on it. With key preview
// its OnKeyDown sees each key before the focused control does.
#include <memory>
#include <string>
#include <vector>

#include "vcl/Control.h"

namespace mx::vcl {

class TForm : public TWinControl {
public:
    explicit TForm(std::string name);
    ~TForm() override;

    // Creates a control owned by the form (it lives as long as the form).
    template <class T> T& Create(const std::string& name) {
        auto control = std::make_unique<T>(name);
        T& ref = *control;
        owned_.push_back(std::move(control));
        return ref;
    }
    // Every owned control in creation order: the window's order.
    const std::vector<std::unique_ptr<TControl>>& Components() const { return owned_; }
    TControl* FindComponent(const std::string& name) const;

    bool KeyPreview = false;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TKeyEvent OnKeyDown;

    // Fires OnCreate: the form description has been read.
    void Loaded();

    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);

    // A key pressed anywhere in the form, before the focused control sees it.
    void KeyDown(std::uint16_t& key, TShiftState shift);
    // A typed letter with Alt, or alone when the focused control takes no text:
    // clicks the first speed button in the window's order whose caption marks the
    // letter. Only buttons that show on the page and are enabled answer (a parked
    // or hidden button must not act behind the page's back). True when one did.
    bool DialogChar(char letter, bool alt);

    // Whether the control lies, at least in part, inside the form's window (the
    // window may be much smaller than the area its controls are spread over).
    bool InView(const TControl& control) const;

    // Closing the main form ends the application once the running handler has
    // returned.
    void Close();
    bool Closed() const { return closed_; }

private:
    std::vector<std::unique_ptr<TControl>> owned_;
    TWinControl* activeControl_ = nullptr;
    bool closed_ = false;
    bool destroyed_ = false;

public:
    // Fires OnDestroy once; the destructor calls it when nobody did.
    void Destroy();
};

} // namespace mx::vcl
