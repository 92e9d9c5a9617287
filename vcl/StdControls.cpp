/*
 * Holds the leaf controls' behaviour beyond storing state: image alignment, mouse handling for
 * check boxes and speed buttons, the directory edit's folder button, and caption accelerators.
 * Each change of drawn state is reported through Changed.
 */
#include "vcl/StdControls.h"

#include <algorithm>
#include <cctype>

#include "platform/FileSystem.h"
#include "vcl/SelectDirDlg.h"

namespace mx::vcl {

void TImage::SetAlign(TAlign align) {
    align_ = align;
    if (align_ == TAlign::alClient && Parent()) {
        // The panel's bevel takes one pixel on each side.
        const int edge = Parent()->Kind() == TControlKind::Panel ? 1 : 0;
        // For example, a 200 by 100 panel gives the image bounds 1, 1, 198, 98. The max keeps
        // sizes from going negative in tiny parents.
        SetBounds(edge, edge, std::max(0, Parent()->Width() - 2 * edge), std::max(0, Parent()->Height() - 2 * edge));
    }
}

void TCheckBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (!Enabled()) return;
    // Coordinates are relative to the box, so a release dragged off it toggles nothing.
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    // The toggle runs before the base MouseUp, so OnMouseUp already sees the new state.
    if (button == TMouseButton::mbLeft && inside) Toggle();
    TControl::MouseUp(button, shift, x, y);
}

void TCheckBox::Toggle() {
    if (!Enabled()) return;
    SetChecked(!Checked());
    Click();
}

void TGauge::SetProgress(int progress) {
    // With MinValue 0 and MaxValue 100, 150 becomes 100. An unchanged value sends no notice.
    progress = std::clamp(progress, MinValue, MaxValue);
    if (progress == progress_) return;
    progress_ = progress;
    Changed(TChange::State);
}

void TRxSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!Enabled()) return;
    if (button == TMouseButton::mbLeft) {
        pressed_ = true;
        Changed(TChange::State);
    }
    TControl::MouseDown(button, shift, x, y);
}

void TRxSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // A release counts only after a left press this button accepted.
    const bool wasPressed = pressed_ && button == TMouseButton::mbLeft;
    if (wasPressed) {
        pressed_ = false;
        Changed(TChange::State);
    }
    TControl::MouseUp(button, shift, x, y);
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    // Click runs after OnMouseUp, and only when the release lands on an enabled button.
    if (wasPressed && inside && Enabled()) Click();
}

void TDirectoryEdit::ButtonClick() {
    std::string initial = Text();
    if (initial.empty()) initial = lastConfirmed_.value_or("\\");
    if (!platform::FolderExists(initial)) initial = "\\";
    TSelectDirDlg dialog;
    dialog.Directory = initial;
    if (dialog.Execute()) {
        SetText(dialog.Directory);
        lastConfirmed_ = dialog.Directory;
    }
    // The focus returns to the box whether the dialog was confirmed or cancelled.
    SetFocus();
}

char AcceleratorOf(const std::string& caption) {
    // A trailing "&" has no letter after it and is ignored. "Save && &Go" gives 'G', because "&&"
    // is skipped as a plain "&".
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

} // namespace mx::vcl
