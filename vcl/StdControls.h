#pragma once
// The leaf controls of the window. Each adds only the state that is its own;
// how they look is the back end's business.
#include <optional>
#include <string>

#include "vcl/Control.h"

namespace mx::vcl {

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(std::string name) : TWinControl(TControlKind::Panel, std::move(name)) {}
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut cut) {
        bevelOuter_ = cut;
        Changed(TChange::State);
    }

private:
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
};

// A label; the caption's "&" marks an accelerator letter and "&&" is a plain "&".
class TLabel : public TControl {
public:
    explicit TLabel(std::string name, TControlKind kind = TControlKind::Label) : TControl(kind, std::move(name)) {}
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap) {
        wordWrap_ = wrap;
        Changed(TChange::State);
    }

private:
    bool wordWrap_ = false;
};

class TRxLabel : public TLabel {
public:
    explicit TRxLabel(std::string name) : TLabel(std::move(name), TControlKind::RxLabel) {}
};

enum class TAlign { alNone, alClient };

// A picture from the program's resources, by name.
class TImage : public TControl {
public:
    explicit TImage(std::string name) : TControl(TControlKind::Image, std::move(name)) {}
    const std::string& Picture() const { return picture_; }
    void SetPicture(const std::string& resourceName) {
        picture_ = resourceName;
        Changed(TChange::State);
    }
    TAlign Align() const { return align_; }
    // alClient makes the picture fill its parent's client area at once and
    // after every move to another parent.
    void SetAlign(TAlign align);

private:
    std::string picture_;
    TAlign align_ = TAlign::alNone;
};

enum class TBevelShape { bsBox, bsFrame };
enum class TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
public:
    explicit TBevel(std::string name) : TControl(TControlKind::Bevel, std::move(name)) {}
    TBevelShape Shape() const { return shape_; }
    TBevelStyle Style() const { return style_; }
    void SetShape(TBevelShape shape, TBevelStyle style) {
        shape_ = shape;
        style_ = style;
        Changed(TChange::State);
    }

private:
    TBevelShape shape_ = TBevelShape::bsBox;
    TBevelStyle style_ = TBevelStyle::bsLowered;
};

// A check box toggles itself when the left button is released on it (a press
// dragged off the box and released elsewhere changes nothing), between
// the press and the release events, as the system's check box does.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(std::string name) : TWinControl(TControlKind::CheckBox, std::move(name)) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool checked) {
        if (checked == checked_) return;
        checked_ = checked;
        Changed(TChange::State);
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // What the user's toggle does, by the mouse or the space bar: the state
    // flips, then OnClick runs, so an owner that keeps a rule among its boxes
    // (one of a group checked) sees every change the user makes.
    void Toggle();

private:
    bool checked_ = false;
};

class TGauge : public TControl {
public:
    explicit TGauge(std::string name) : TControl(TControlKind::Gauge, std::move(name)) {}
    int MinValue = 0;
    int MaxValue = 100;
    bool ShowText = true;
    TColor BackColor = clWhite;
    TColor ForeColor = clBlack;
    int Progress() const { return progress_; }
    void SetProgress(int progress);

private:
    int progress_ = 0;
};

// A button drawn on its parent. It never takes the focus; it clicks when the
// left button is pressed and released on it.
class TRxSpeedButton : public TControl {
public:
    explicit TRxSpeedButton(std::string name) : TControl(TControlKind::SpeedButton, std::move(name)) {}
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool Pressed() const { return pressed_; }

private:
    bool pressed_ = false;
};

// A text box with a button of one glyph that opens the folder dialog.
class TDirectoryEdit : public TWinControl {
public:
    explicit TDirectoryEdit(std::string name) : TWinControl(TControlKind::DirectoryEdit, std::move(name)) {}
    const std::string& Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    // What the glyph button does: the dialog starts in the typed folder; when the
    // box is empty, in the folder last confirmed here, or in "\" before any; and
    // in "\" when that folder does not exist. A confirmed folder replaces the
    // whole text. The focus comes back to the box.
    void ButtonClick();
    const std::optional<std::string>& LastConfirmed() const { return lastConfirmed_; }

private:
    std::optional<std::string> lastConfirmed_;
};

// Letter a caption marks with "&", upper-cased; 0 when none.
char AcceleratorOf(const std::string& caption);

} // namespace mx::vcl
