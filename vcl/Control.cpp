/*
 * Implements the control state and the parent/child links. Each setter stores the value and calls
 * Changed, which forwards to the current back end. Parents keep raw child pointers in controls_.
 * Each side clears the other on destruction: a child leaves its parent's list, and a dying parent
 * nulls its children's parent_. Focus goes through the root form's active control.
 */
#include "vcl/Control.h"

#include <algorithm>

#include "vcl/Form.h"

namespace mx::vcl {

TControl::TControl(TControlKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

// The back end hears Destroyed while the control is still whole. If the parent died first, its
// destructor has already nulled parent_.
TControl::~TControl() {
    Backend().ControlChanged(*this, TChange::Destroyed);
    if (parent_) std::erase(parent_->controls_, this);
}

// Removing and then appending puts the control last, on top, even when the parent is unchanged.
// Parent is reported every time.
void TControl::SetParent(TWinControl* parent) {
    if (parent_) std::erase(parent_->controls_, this);
    parent_ = parent;
    if (parent_) parent_->controls_.push_back(this);
    Changed(TChange::Parent);
}

// Only a root that is a form counts; a chain ending in any other control gives null.
TForm* TControl::ParentForm() {
    TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return c->kind_ == TControlKind::Form ? static_cast<TForm*>(c) : nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Equal bounds send nothing, so SetLeft with the same value is silent. Font, color and
    // transparency always notify.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(TChange::Bounds);
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Changed(TChange::Visible);
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Changed(TChange::Enabled);
}

void TControl::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    Changed(TChange::Caption);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    Changed(TChange::Font);
}

void TControl::SetColor(TColor color) {
    color_ = color;
    Changed(TChange::State);
}

void TControl::SetTransparent(bool transparent) {
    transparent_ = transparent;
    Changed(TChange::State);
}

// Mouse events are dropped while disabled; Click does not check enabled.
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (enabled_ && OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (enabled_ && OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::Changed(TChange change) { Backend().ControlChanged(*this, change); }

TWinControl::~TWinControl() {
    for (TControl* child : controls_)
        child->parent_ = nullptr;
}

void TWinControl::SetFocus() {
    if (TForm* form = ParentForm()) form->SetActiveControl(this);
}

bool TWinControl::Focused() {
    TForm* form = ParentForm();
    return form && form->ActiveControl() == this;
}

} // namespace mx::vcl
