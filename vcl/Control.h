#pragma once
// A control is plain state: where it sits, whether it shows, what it says.
// Every change goes through a setter that tells the back end, so the real
// window follows and a headless test can read the same state.
#include <string>
#include <vector>

#include "vcl/Backend.h"
#include "vcl/Types.h"

namespace mx::vcl {

enum class TControlKind { Form, Panel, Label, RxLabel, Image, Bevel, CheckBox, Gauge, SpeedButton, DirectoryEdit };

class TWinControl;
class TForm;

class TControl : public TObject {
public:
    TControl(TControlKind kind, std::string name);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    // Windowed controls have a system window of their own and can hold others
    // and take the focus; the rest are drawn on their parent.
    virtual bool IsWindowed() const { return false; }

    TWinControl* Parent() const { return parent_; }
    // Moves the control to another parent, where it comes on top of the others.
    void SetParent(TWinControl* parent);
    TForm* ParentForm();

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
    void SetTop(int top) { SetBounds(left_, top, width_, height_); }
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and so is every parent up to the form.
    bool Showing() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    // What the user does, from the back end or a test.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void Click();

protected:
    void Changed(TChange change);

private:
    friend class TWinControl;
    TControlKind kind_;
    std::string name_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    TFont font_;
    TColor color_ = clBtnFace;
    bool transparent_ = false;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;
    // Children outlive nothing: they forget their parent when it goes first.
    ~TWinControl() override;
    bool IsWindowed() const override { return true; }
    // Children in drawing order: the last is drawn on top.
    const std::vector<TControl*>& Controls() const { return controls_; }
    void SetFocus();
    bool Focused();

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

} // namespace mx::vcl
