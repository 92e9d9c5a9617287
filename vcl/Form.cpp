/*
 * Implements the form: it owns its components in owned_, runs its lifecycle handlers, keeps the
 * active control and routes keys and accelerator letters. OnCreate runs under the application's
 * Guard. Close ends the application only for the main form.
 */
#include "vcl/Form.h"

#include <cctype>

#include "vcl/Application.h"
#include "vcl/StdControls.h"

namespace mx::vcl {

TForm::TForm(std::string name) : TWinControl(TControlKind::Form, std::move(name)) {}

TForm::~TForm() {
    // Children go first so none of them reaches back into a half-gone form.
    while (!owned_.empty())
        owned_.pop_back();
}

// OnDestroy runs at most once.
void TForm::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (OnDestroy) OnDestroy(this);
}

TControl* TForm::FindComponent(const std::string& name) const {
    for (const auto& c : owned_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

void TForm::Loaded() {
    // A failure while the form is being made is reported and the form is made
    // all the same, as with every other handler.
    if (OnCreate) Application().Guard([&] { OnCreate(this); });
}

void TForm::SetActiveControl(TWinControl* control) {
    activeControl_ = control;
    if (control) Backend().FocusControl(*control);
}

void TForm::KeyDown(std::uint16_t& key, TShiftState shift) {
    if (KeyPreview && OnKeyDown) OnKeyDown(this, key, shift);
}

// Without Alt, a showing, enabled directory edit with focus keeps the letter. Otherwise the
// uppercased letter clicks the first speed button in owned_ order whose accelerator matches and
// that is showing, enabled and in view.
bool TForm::DialogChar(char letter, bool alt) {
    if (!alt && activeControl_ && activeControl_->Kind() == TControlKind::DirectoryEdit && activeControl_->Showing() &&
        activeControl_->Enabled())
        return false;
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (wanted == 0) return false;
    for (const auto& c : owned_) {
        if (c->Kind() != TControlKind::SpeedButton) continue;
        if (AcceleratorOf(c->Caption()) != wanted) continue;
        if (!c->Showing() || !c->Enabled() || !InView(*c)) continue;
        c->Click();
        return true;
    }
    return false;
}

// Sums the offsets up to the form. Any overlap with the form's area counts: left -10 with width 20
// has its right edge at 10 > 0.
bool TForm::InView(const TControl& control) const {
    int left = control.Left(), top = control.Top();
    for (const TControl* p = control.Parent(); p && p != this; p = p->Parent()) {
        left += p->Left();
        top += p->Top();
    }
    return left < Width() && top < Height() && left + control.Width() > 0 && top + control.Height() > 0;
}

// Runs once; only the main form terminates the application.
void TForm::Close() {
    if (closed_) return;
    closed_ = true;
    if (Application().MainForm() == this) Application().Terminate();
}

} // namespace mx::vcl
