/*
 * Connects the control model to native windows. Each windowed control gets a TNative record in
 * natives_, made lazily by Ensure with its parents first and kept up to date by ControlChanged and
 * WindowedChanged. Graphic controls have no window: their parent's Paint draws them, and placed_
 * remembers where each was last drawn so a move repaints both places. WindowProc finds the record
 * through GWLP_USERDATA and passes messages to Handle, which turns painting, focus, mouse,
 * check-box keys and the directory box's edit notifications into calls on the model, each inside
 * Application().Guard. Both message loops pass key messages through PreTranslate so the form sees
 * keys first and answers mnemonics.
 */
#include "vcl/win32/Win32Backend.h"

#include <cctype>
#include <utility>

#include "vcl/Application.h"
#include "vcl/Form.h"
#include "vcl/win32/SelectFolderDialog.h"

namespace mx::vcl {

using win32::TWindowHandle;

namespace {

// Four classes, all served by WindowProc; only the form class gets the program's icon.
constexpr char kFormClass[] = "MxVclForm";
constexpr char kPanelClass[] = "MxVclPanel";
constexpr char kCheckBoxClass[] = "MxVclCheckBox";
constexpr char kDirectoryEditClass[] = "MxVclDirectoryEdit";
// Ids of a directory box's two children; HandleEditCommand and WM_DRAWITEM tell them apart by
// these.
constexpr int kEditId = 1;
constexpr int kGlyphButtonId = 2;
// Pixels; LayoutDirectoryEdit uses half the box's width instead when the box is narrower than
// twice this.
constexpr int kGlyphButtonWidth = 21;

// Right and bottom are exclusive: Left 10 and Width 50 give 10 to 60.
RECT BoundsOf(const TControl& control) {
    return {control.Left(), control.Top(), control.Left() + control.Width(), control.Top() + control.Height()};
}

// The signed 16-bit cast keeps negative coordinates, such as a captured mouse left of the window,
// from turning into large positive values.
int XOf(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
int YOf(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

// A negative GetKeyState means the key is down.
TShiftState KeyShift() {
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    return shift;
}

TShiftState MouseShift(WPARAM keys) {
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    // Mouse messages carry no Alt flag, so Alt is read from the keyboard state.
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    return shift;
}

// Which button a mouse message is about, and whether it presses or releases it.
bool MouseButtonOf(UINT message, TMouseButton& button, bool& press) {
    switch (message) {
    case WM_LBUTTONDOWN: button = TMouseButton::mbLeft, press = true; return true;
    case WM_LBUTTONUP: button = TMouseButton::mbLeft, press = false; return true;
    case WM_RBUTTONDOWN: button = TMouseButton::mbRight, press = true; return true;
    case WM_RBUTTONUP: button = TMouseButton::mbRight, press = false; return true;
    case WM_MBUTTONDOWN: button = TMouseButton::mbMiddle, press = true; return true;
    case WM_MBUTTONUP: button = TMouseButton::mbMiddle, press = false; return true;
    default: return false;
    }
}

// Trimmed to the count GetWindowTextA actually copied, which may be below the length it first
// reported.
std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// The top-most graphic control under the point, as the user sees it: hidden
// and disabled ones let the mouse through to what lies below.
TControl* GraphicAt(TWinControl& parent, int x, int y) {
    // The last child lies on top, so the search runs from the back; windowed children are skipped
    // as they get their own messages, and x and y are in the parent's client coordinates.
    const auto& children = parent.Controls();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TControl* child = *it;
        if (child->IsWindowed() || !child->Visible() || !child->Enabled()) continue;
        const RECT r = BoundsOf(*child);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return child;
    }
    return nullptr;
}

} // namespace

// One per windowed control. Its address is the window's creation parameter and its GWLP_USERDATA,
// so the record must keep its address while the window lives.
struct TWin32Backend::TNative {
    TWin32Backend* backend = nullptr;
    TWinControl* control = nullptr;
    TWindowHandle window;
    // A directory box's text box and glyph button; the system destroys them
    // with their parent.
    HWND edit = nullptr;
    HWND button = nullptr;
    // The control a press went to, until the matching release.
    TControl* mouseTarget = nullptr;
    // Only a release of this button ends the press.
    TMouseButton mouseButton = TMouseButton::mbLeft;
    bool pushed = false;    // a check box held down by mouse or space bar
    bool spaceDown = false; // ... by the space bar
    // Kept here: the destructor must not ask a control that may be gone.
    bool isForm = false;
    bool shown = false;     // a form is centred the first time it shows
    bool announced = false; // the model said Created
    bool fromEdit = false;  // the model's text is being set from the text box
};

// Classes are registered before any window is made; SetBackend makes this the model's back end.
TWin32Backend::TWin32Backend(HINSTANCE instance) : instance_(instance), cache_(instance) {
    RegisterClasses();
    SetBackend(this);
}

TWin32Backend::~TWin32Backend() {
    // Unhooks itself only if it is still the model's back end.
    if (&Backend() == this) SetBackend(nullptr);
    // The controls may be gone already: from here on the windows only die.
    closing_ = true;
    // Only forms are destroyed by hand, with their child windows going with them; closing_ makes
    // WindowProc give every message default handling, so nothing reaches the model.
    for (auto& [control, native] : natives_)
        if (native->isForm) native->window.Reset();
    // Cleared only after the windows are gone, since WM_NCDESTROY still writes into the records.
    natives_.clear();
}

const char* TWin32Backend::FormClassName() { return kFormClass; }

void TWin32Backend::RegisterClasses() {
    struct TClass {
        const char* name;
        bool form;
    };
    // No background brush: WM_ERASEBKGND returns 1 and Paint covers the whole client.
    for (const TClass& cls : {TClass{kFormClass, true}, TClass{kPanelClass, false}, TClass{kCheckBoxClass, false},
                              TClass{kDirectoryEditClass, false}}) {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &TWin32Backend::WindowProc;
        windowClass.hInstance = instance_;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = cls.name;
        if (cls.form) {
            // Both icons come from the program's "MAINICON" resource, the small one at the
            // system's small-icon size.
            windowClass.hIcon = LoadIconA(instance_, "MAINICON");
            windowClass.hIconSm =
                static_cast<HICON>(LoadImageA(instance_, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        }
        // Registered once per process: a second back end shares the classes.
        RegisterClassExA(&windowClass);
    }
}

// A record whose window has died counts as absent, so Ensure makes a new window for it.
TWin32Backend::TNative* TWin32Backend::Find(const TControl& control) {
    auto it = natives_.find(&control);
    if (it == natives_.end() || !it->second->window) return nullptr;
    return it->second.get();
}

// Clearing GWLP_USERDATA first keeps the destroy messages away from a record that is about to be
// erased; the entry in placed_ goes too.
void TWin32Backend::Drop(const TControl& control) {
    auto it = natives_.find(&control);
    if (it != natives_.end()) {
        if (HWND window = it->second->window.Get()) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            it->second->window.Reset();
        }
        natives_.erase(it);
    }
    placed_.erase(&control);
}

// The parent chain is made first so the window can be created inside its parent; a non-form
// without a parent, or whose parent gets no window, gets none either. Windowed children are made
// afterwards, recursively.
TWin32Backend::TNative* TWin32Backend::Ensure(TWinControl& control) {
    if (TNative* existing = Find(control)) return existing;
    HWND parentWindow = nullptr;
    const bool isForm = control.Kind() == TControlKind::Form;
    if (!isForm) {
        if (!control.Parent()) return nullptr;
        TNative* parent = Ensure(*control.Parent());
        if (!parent) return nullptr;
        parentWindow = parent->window.Get();
    }

    auto record = std::make_unique<TNative>();
    record->backend = this;
    record->control = &control;
    record->isForm = isForm;
    TNative& native = *record;
    // A record remade after its window died keeps whether the model already announced the control,
    // so the Created check in ControlChanged still holds.
    if (auto old = natives_.find(&control); old != natives_.end()) native.announced = old->second->announced;
    // Stored before CreateWindowExA, since WindowProc already gets messages during creation
    // through the creation parameter.
    natives_[&control] = std::move(record);

    const char* cls = kPanelClass;
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    switch (control.Kind()) {
    case TControlKind::Form:
        cls = kFormClass;
        // A fixed single border: no sizing frame and no maximise box.
        style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
        break;
    case TControlKind::CheckBox:
        cls = kCheckBoxClass;
        style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP;
        break;
    case TControlKind::DirectoryEdit:
        cls = kDirectoryEditClass;
        exStyle = WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT;
        break;
    // Every other windowed kind uses the panel class with the child style set above.
    default: break;
    }
    // No WS_VISIBLE: ApplyAll decides what shows.
    HWND window = CreateWindowExA(exStyle, cls, control.Caption().c_str(), style, control.Left(), control.Top(),
                                  control.Width(), control.Height(), parentWindow, nullptr, instance_, &native);
    // The record goes with the failure, so Find never returns it.
    if (!window) {
        natives_.erase(&control);
        return nullptr;
    }
    native.window.Reset(window);
    if (control.Kind() == TControlKind::DirectoryEdit) {
        // Made with no size; LayoutDirectoryEdit, called from ApplyAll, places both children.
        native.edit = CreateWindowExA(0, "EDIT", control.Caption().c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 0, 0, window,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), instance_, nullptr);
        native.button =
            CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGlyphButtonId)), instance_, nullptr);
    }
    // The window gets all of the model's state before any windowed child is made inside it.
    ApplyAll(native);
    for (TControl* child : control.Controls())
        if (child->IsWindowed()) Ensure(static_cast<TWinControl&>(*child));
    return &native;
}

// Pushes every property of the model to the window: on creation, on a repeated Created and after a
// change of parent.
void TWin32Backend::ApplyAll(TNative& native) {
    TWinControl& control = *native.control;
    HWND window = native.window.Get();
    if (control.Kind() == TControlKind::Form) {
        // A form takes only its size from the model; ShowForm chooses its position.
        SetWindowPos(window, nullptr, 0, 0, control.Width(), control.Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowTextA(window, control.Caption().c_str());
        EnableWindow(window, control.Enabled());
        // A form never shown stays hidden here, until a Visible change or RunMessageLoop shows it.
        if (native.shown && control.Visible()) ShowForm(native);
        if (!control.Visible()) ShowWindow(window, SW_HIDE);
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    // The last control moved to a parent lies on top there, as it does in the model.
    SetWindowPos(window, HWND_TOP, control.Left(), control.Top(), control.Width(), control.Height(),
                 SWP_NOACTIVATE | (control.Visible() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    EnableWindow(window, control.Enabled());
    if (native.edit) {
        EnableWindow(native.edit, control.Enabled());
        EnableWindow(native.button, control.Enabled());
        // No redraw here: the window is invalidated below.
        SendMessageA(native.edit, WM_SETFONT, reinterpret_cast<WPARAM>(cache_.Font(control.Font())), FALSE);
        LayoutDirectoryEdit(native);
        SyncEditText(native);
    }
    InvalidateRect(window, nullptr, FALSE);
}

// The model's single entry point; ignored once the destructor has begun.
void TWin32Backend::ControlChanged(TControl& control, TChange change) {
    if (closing_) return;
    // A graphic control is erased from placed_ after GraphicChanged, because GraphicChanged
    // records it again when its parent still has a window.
    if (change == TChange::Destroyed) {
        // Whatever a window was doing for the control ends with it.
        for (auto& [owner, native] : natives_)
            if (native->mouseTarget == &control) native->mouseTarget = nullptr;
        if (control.IsWindowed()) {
            Drop(control);
        } else {
            GraphicChanged(control);
            placed_.erase(&control);
        }
        return;
    }
    if (change == TChange::Created) {
        // A control is announced once: a second announcement is a new control
        // that was given the address of one gone without notice.
        auto it = natives_.find(&control);
        // The old window is dropped; with no record left, Ensure below makes a new window.
        if (it != natives_.end() && it->second->announced) Drop(control);
    }
    // A graphic control only needs its old and new rectangles repainted.
    if (!control.IsWindowed()) {
        GraphicChanged(control);
        return;
    }
    auto& windowed = static_cast<TWinControl&>(control);
    TNative* native = Find(windowed);
    if (!native) {
        // Made now, the window starts with all the control's state.
        native = Ensure(windowed);
    } else {
        WindowedChanged(*native, change);
    }
    // Marked only when a window exists; a Created for a control without a parent leaves it
    // unannounced.
    if (native && change == TChange::Created) native->announced = true;
}

// Applies one change with the smallest update to the window.
void TWin32Backend::WindowedChanged(TNative& native, TChange change) {
    TWinControl& control = *native.control;
    HWND window = native.window.Get();
    const bool isForm = control.Kind() == TControlKind::Form;
    switch (change) {
    case TChange::Created: ApplyAll(native); break;
    case TChange::Parent: {
        // Ensure also makes the new parent's windows if they do not exist yet.
        TNative* parent = control.Parent() ? Ensure(*control.Parent()) : nullptr;
        if (!parent) {
            // Nowhere to show it: it waits hidden until it has a parent again.
            const bool hadFocus = IsChild(window, GetFocus()) || GetFocus() == window;
            ShowWindow(window, SW_HIDE);
            if (hadFocus) KeepFocusSomewhere(window);
            break;
        }
        ::SetParent(window, parent->window.Get());
        // Places the window in its new parent's coordinates and on top there.
        ApplyAll(native);
        break;
    }
    case TChange::Bounds:
        if (isForm) {
            SetWindowPos(window, nullptr, 0, 0, control.Width(), control.Height(),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            MoveWindow(window, control.Left(), control.Top(), control.Width(), control.Height(), TRUE);
            // The text box and glyph button are laid out again for the box's new size.
            if (native.edit) LayoutDirectoryEdit(native);
        }
        break;
    case TChange::Visible:
        if (control.Visible()) {
            if (isForm)
                ShowForm(native);
            else
                ShowWindow(window, SW_SHOWNA);
        } else {
            const bool hadFocus = IsChild(window, GetFocus()) || GetFocus() == window;
            ShowWindow(window, SW_HIDE);
            if (hadFocus) KeepFocusSomewhere(window);
        }
        break;
    case TChange::Enabled: {
        const bool hadFocus = IsChild(window, GetFocus()) || GetFocus() == window;
        // Disabling a window does not disable its children, so the text box and glyph button are
        // disabled too, to grey out and refuse input.
        EnableWindow(window, control.Enabled());
        if (native.edit) {
            EnableWindow(native.edit, control.Enabled());
            EnableWindow(native.button, control.Enabled());
        }
        // The focus moves away only when the control was disabled while it or its text box held
        // it.
        if (!control.Enabled() && hadFocus) KeepFocusSomewhere(window);
        InvalidateRect(window, nullptr, FALSE);
        break;
    }
    // Only a form shows its caption as window text; the other kinds paint theirs, hence the
    // invalidation.
    case TChange::Caption:
        if (isForm) SetWindowTextA(window, control.Caption().c_str());
        if (native.edit) SyncEditText(native);
        InvalidateRect(window, nullptr, FALSE);
        break;
    case TChange::Font:
        if (native.edit) {
            SendMessageA(native.edit, WM_SETFONT, reinterpret_cast<WPARAM>(cache_.Font(control.Font())), TRUE);
            LayoutDirectoryEdit(native);
        }
        InvalidateRect(window, nullptr, FALSE);
        break;
    case TChange::State:
        InvalidateRect(window, nullptr, FALSE);
        if (native.edit) InvalidateRect(native.edit, nullptr, TRUE);
        break;
    case TChange::Destroyed: break;
    }
}

// placed_ holds the host window and rectangle where the control was last invalidated; IsWindow
// skips a host destroyed since.
void TWin32Backend::GraphicChanged(TControl& control) {
    // Repaint where it was and where it is now; the parent's paint does the rest.
    if (auto it = placed_.find(&control); it != placed_.end()) {
        if (IsWindow(it->second.host)) InvalidateRect(it->second.host, &it->second.rect, FALSE);
        placed_.erase(it);
    }
    // A parent without a window has nothing to paint, so no placement is recorded.
    TNative* parent = control.Parent() ? Find(*control.Parent()) : nullptr;
    if (!parent) return;
    TPlacement now{parent->window.Get(), BoundsOf(control)};
    InvalidateRect(now.host, &now.rect, FALSE);
    placed_[&control] = now;
}

// Centred on the screen only the first time it shows; a screen 1024 wide and a form 400 wide give
// left 312. Later shows keep where the form was.
void TWin32Backend::ShowForm(TNative& native) {
    HWND window = native.window.Get();
    if (!native.shown) {
        native.shown = true;
        RECT outer{};
        GetWindowRect(window, &outer);
        const int width = outer.right - outer.left;
        const int height = outer.bottom - outer.top;
        const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

// The glyph button fills the right edge at full height; the text box takes the rest after a
// one-pixel left margin, moved down to centre one line. A client 25 high with a 13-pixel font
// gives top 6 and a box 19 high; width 100 gives a 21-pixel button, width 30 gives 15.
void TWin32Backend::LayoutDirectoryEdit(TNative& native) {
    RECT client{};
    GetClientRect(native.window.Get(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int buttonWidth = width > 2 * kGlyphButtonWidth ? kGlyphButtonWidth : width / 2;
    // The text sits in the middle of the box, as in a system edit box of that height.
    int lineHeight = height;
    // Measured with the cached font in the text box's DC, restoring the old font before release;
    // without a DC, lineHeight equals height and top is 0.
    if (HDC dc = GetDC(native.edit)) {
        TEXTMETRICA metrics{};
        HGDIOBJ old = SelectObject(dc, cache_.Font(native.control->Font()));
        if (GetTextMetricsA(dc, &metrics)) lineHeight = metrics.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(native.edit, dc);
    }
    const int top = lineHeight < height ? (height - lineHeight) / 2 : 0;
    MoveWindow(native.edit, 1, top, width - buttonWidth - 1, height - top, TRUE);
    MoveWindow(native.button, width - buttonWidth, 0, buttonWidth, height, TRUE);
}

// Skipped while the text is coming from the text box, and when nothing differs, so the caret does
// not jump while the user types; new text puts the caret at its end.
void TWin32Backend::SyncEditText(TNative& native) {
    if (native.fromEdit) return;
    const std::string& text = native.control->Caption();
    if (WindowText(native.edit) == text) return;
    SetWindowTextA(native.edit, text.c_str());
    const auto end = static_cast<WPARAM>(text.size());
    SendMessageA(native.edit, EM_SETSEL, end, static_cast<LPARAM>(end));
}

// A directory box takes the focus in its text box, every other window in itself.
HWND TWin32Backend::FocusTarget(TNative& native) const { return native.edit ? native.edit : native.window.Get(); }

void TWin32Backend::FocusControl(TWinControl& control) {
    TNative* native = Find(control);
    if (!native) return;
    HWND target = FocusTarget(*native);
    // A window not on the screen yet gets the focus when its form is activated.
    if (GetFocus() == target || !IsWindowVisible(target) || !IsWindowEnabled(target)) return;
    ::SetFocus(target);
}

// Tells the form which control now has the focus, but not again when it is already active.
void TWin32Backend::FocusArrived(TNative& native) {
    TForm* form = native.control->ParentForm();
    if (!form || form->ActiveControl() == native.control) return;
    Application().Guard([&] { form->SetActiveControl(native.control); });
}

// Acts only for a child window whose form is the active window and now has no visible focus
// window.
void TWin32Backend::KeepFocusSomewhere(HWND lost) {
    // Without a focus window the keys would arrive as system keys at the form.
    HWND root = GetAncestor(lost, GA_ROOT);
    if (root && root != lost && GetActiveWindow() == root && (!GetFocus() || !IsWindowVisible(GetFocus())))
        ::SetFocus(root);
}

// Draws the full client into a back buffer when one could be made and copies only the dirty
// rectangle; otherwise draws straight to the window. Graphic children are drawn in list order, so
// later ones lie on top.
void TWin32Backend::Paint(TNative& native, HWND window) {
    win32::TPaintScope paint(window);
    RECT client{};
    GetClientRect(window, &client);
    win32::TBackBuffer buffer(paint.DC(), client.right, client.bottom);
    HDC dc = buffer.Valid() ? buffer.DC() : paint.DC();
    TWinControl& control = *native.control;
    if (control.Kind() == TControlKind::CheckBox) {
        win32::PaintCheckBox(dc, static_cast<TCheckBox&>(control), client, native.pushed, GetFocus() == window, cache_);
    } else {
        win32::PaintContainer(dc, control, client);
        for (TControl* child : control.Controls())
            if (!child->IsWindowed() && child->Visible()) win32::PaintGraphic(dc, *child, BoundsOf(*child), cache_);
    }
    if (buffer.Valid()) {
        const RECT& dirty = paint.Dirty();
        BitBlt(paint.DC(), dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, dc, dirty.left,
               dirty.top, SRCCOPY);
    }
}

LRESULT CALLBACK TWin32Backend::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* native = reinterpret_cast<TNative*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!native) return DefWindowProcA(window, message, wParam, lParam);
    // After this the record no longer holds the window, so Find treats it as absent and Ensure can
    // make a new one.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        native->window.Forget();
        native->edit = native->button = nullptr;
        native->mouseTarget = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // During the destructor only default handling runs.
    if (native->backend->closing_) return DefWindowProcA(window, message, wParam, lParam);
    return native->backend->Handle(*native, window, message, wParam, lParam);
}

LRESULT TWin32Backend::Handle(TNative& native, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWinControl& control = *native.control;
    const TControlKind kind = control.Kind();
    switch (message) {
    // Erasing is skipped; Paint covers the whole client, so the window does not flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(native, window); return 0;
    // Returning 0 keeps DefWindowProcA from destroying the window.
    case WM_CLOSE:
        if (kind == TControlKind::Form) {
            // The model decides: closing the main form ends the application.
            Application().Guard([&] { static_cast<TForm&>(control).Close(); });
            return 0;
        }
        break;
    // A form gets the focus when it is activated and hands it to its active control.
    case WM_SETFOCUS:
        if (kind == TControlKind::Form) {
            // Back to the control the model holds active, when it can take it.
            TWinControl* active = static_cast<TForm&>(control).ActiveControl();
            if (active && active != &control) FocusControl(*active);
            return 0;
        }
        // The text box's EN_SETFOCUS then reports the focus to the form.
        if (native.edit) {
            ::SetFocus(native.edit);
            return 0;
        }
        if (kind == TControlKind::CheckBox) {
            // Repainted because PaintCheckBox draws the focused state.
            InvalidateRect(window, nullptr, FALSE);
            FocusArrived(native);
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        if (kind == TControlKind::CheckBox) {
            // Losing focus ends a space-bar press; a mouse press keeps the pushed look until its
            // release.
            native.spaceDown = false;
            if (native.pushed && !native.mouseTarget) native.pushed = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        break;
    case WM_SIZE:
        if (native.edit) LayoutDirectoryEdit(native);
        break;
    case WM_COMMAND:
        if (native.edit) {
            HandleEditCommand(native, wParam);
            return 0;
        }
        break;
    case WM_DRAWITEM:
        if (native.button && wParam == kGlyphButtonId) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // The glyph button is owner-drawn: pushed from ODS_SELECTED, enabled unless
            // ODS_DISABLED.
            win32::PaintFolderButton(item->hDC, item->rcItem, (item->itemState & ODS_SELECTED) != 0,
                                     (item->itemState & ODS_DISABLED) == 0);
            return TRUE;
        }
        break;
    default: break;
    }
    // Check boxes handle their own input; other windows route mouse presses to themselves or a
    // graphic child, and anything unhandled gets default handling.
    if (kind == TControlKind::CheckBox) {
        if (HandleCheckBoxInput(native, message, wParam, lParam)) return 0;
    } else if (HandleMouse(native, message, wParam, lParam)) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A press captures the mouse and picks its target; the release goes to that target. Coordinates
// become the target's own: a graphic child at Left 20, Top 10 clicked at 25,14 gets 5,4.
bool TWin32Backend::HandleMouse(TNative& native, UINT message, WPARAM wParam, LPARAM lParam) {
    TWinControl& control = *native.control;
    if (message == WM_CAPTURECHANGED) {
        // The press was taken away (a window popped up): a speed button must
        // not stay down, and nothing is clicked.
        TControl* target = std::exchange(native.mouseTarget, nullptr);
        if (target && target->Kind() == TControlKind::SpeedButton)
            Application().Guard([&] { target->MouseUp(native.mouseButton, KeyShift(), -1, -1); });
        // false lets DefWindowProcA see the capture change as well.
        return false;
    }
    TMouseButton button;
    bool press;
    if (!MouseButtonOf(message, button, press)) return false;
    const int x = XOf(lParam);
    const int y = YOf(lParam);
    if (press) {
        if (native.mouseTarget) return true; // another button while one is held
        TControl* target = GraphicAt(control, x, y);
        if (!target) target = &control;
        native.mouseTarget = target;
        native.mouseButton = button;
        SetCapture(native.window.Get());
        const int localX = target == &control ? x : x - target->Left();
        const int localY = target == &control ? y : y - target->Top();
        Application().Guard([&] { target->MouseDown(button, MouseShift(wParam), localX, localY); });
        return true;
    }
    // A release with no press, or of another button, is swallowed.
    if (!native.mouseTarget || button != native.mouseButton) return true;
    // The release goes to the control that got the press, wherever it happens.
    TControl* target = std::exchange(native.mouseTarget, nullptr);
    ReleaseCapture();
    const int localX = target == &control ? x : x - target->Left();
    const int localY = target == &control ? y : y - target->Top();
    Application().Guard([&] { target->MouseUp(button, MouseShift(wParam), localX, localY); });
    return true;
}

// While the left button is held the pushed look follows the mouse: leaving the box lifts it,
// coming back presses it again. The space bar pushes and, on release, toggles.
bool TWin32Backend::HandleCheckBoxInput(TNative& native, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& box = static_cast<TCheckBox&>(*native.control);
    HWND window = native.window.Get();
    auto setPushed = [&](bool pushed) {
        if (native.pushed == pushed) return;
        native.pushed = pushed;
        InvalidateRect(window, nullptr, FALSE);
    };
    switch (message) {
    // Losing the capture ends a mouse press; a space-bar press keeps its look.
    case WM_CAPTURECHANGED:
        native.mouseTarget = nullptr;
        if (!native.spaceDown) setPushed(false);
        return false;
    case WM_MOUSEMOVE:
        if (native.mouseTarget && native.mouseButton == TMouseButton::mbLeft) {
            RECT client{};
            GetClientRect(window, &client);
            const POINT at{XOf(lParam), YOf(lParam)};
            setPushed(PtInRect(&client, at) != FALSE);
        }
        return true;
    case WM_KEYDOWN:
        // Space is ignored during a mouse press, so the two presses never overlap.
        if (wParam == VK_SPACE && !native.mouseTarget) {
            native.spaceDown = true;
            setPushed(true);
            return true;
        }
        return false;
    case WM_KEYUP:
        if (wParam == VK_SPACE && native.spaceDown) {
            native.spaceDown = false;
            setPushed(false);
            // The space bar toggles as a click does, through the box's own
            // toggle, so the owner's rule for the box is kept.
            Application().Guard([&] { box.Toggle(); });
            return true;
        }
        return false;
    default: break;
    }
    TMouseButton button;
    bool press;
    if (!MouseButtonOf(message, button, press)) return false;
    const int x = XOf(lParam);
    const int y = YOf(lParam);
    if (press) {
        if (native.mouseTarget) return true;
        // A left press takes the focus, as a system check box does.
        if (button == TMouseButton::mbLeft && GetFocus() != window) ::SetFocus(window);
        native.mouseTarget = &box;
        native.mouseButton = button;
        SetCapture(window);
        if (button == TMouseButton::mbLeft) setPushed(true);
        Application().Guard([&] { box.MouseDown(button, MouseShift(wParam), x, y); });
        return true;
    }
    // Only the release of the button that pressed is reported.
    if (native.mouseTarget != &box || button != native.mouseButton) return true;
    native.mouseTarget = nullptr;
    ReleaseCapture();
    setPushed(false);
    Application().Guard([&] { box.MouseUp(button, MouseShift(wParam), x, y); });
    return true;
}

// The glyph button's click goes to ButtonClick, the text box's focus to the form, and its typed
// text to the model's SetText.
void TWin32Backend::HandleEditCommand(TNative& native, WPARAM wParam) {
    auto& edit = static_cast<TDirectoryEdit&>(*native.control);
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kGlyphButtonId && code == BN_CLICKED) {
        Application().Guard([&] { edit.ButtonClick(); });
        return;
    }
    if (id != kEditId) return;
    if (code == EN_SETFOCUS) {
        FocusArrived(native);
    } else if (code == EN_CHANGE && !native.fromEdit) {
        const std::string text = WindowText(native.edit);
        // Text that SyncEditText just set already equals the model's and is not sent back.
        if (text == edit.Text()) return;
        // The text box has it already: the change must not come back to it.
        native.fromEdit = true;
        Application().Guard([&] { edit.SetText(text); });
        native.fromEdit = false;
    }
}

// Matches the message window's top-level ancestor against the form records, one by one.
TForm* TWin32Backend::FormOf(HWND window) {
    if (!window) return nullptr;
    HWND root = GetAncestor(window, GA_ROOT);
    for (auto& [control, native] : natives_)
        if (native->isForm && native->window.Get() == root) return static_cast<TForm*>(native->control);
    return nullptr;
}

// Returns true only when the message is eaten and must not be dispatched.
bool TWin32Backend::PreTranslate(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_CHAR &&
        msg.message != WM_SYSCHAR)
        return false;
    TForm* form = FormOf(msg.hwnd);
    if (!form) return false;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        // The form sees every key first; the key then goes on as usual.
        auto key = static_cast<std::uint16_t>(msg.wParam);
        Application().Guard([&] { form->KeyDown(key, KeyShift()); });
        return false;
    }
    const auto letter = static_cast<unsigned char>(msg.wParam);
    // Only single-byte letters and digits count as mnemonics; every other character goes on to the
    // window.
    if (msg.wParam > 0xFF || !std::isalnum(letter)) return false;
    bool handled = false;
    const bool alt = msg.message == WM_SYSCHAR;
    Application().Guard([&] { handled = form->DialogChar(static_cast<char>(letter), alt); });
    // An Alt+letter nobody answers would only make the system beep: there is
    // no menu bar to open.
    return handled || alt;
}

// Shared by both loops, so PreTranslate sees every key either way.
void TWin32Backend::Dispatch(MSG& msg) {
    if (PreTranslate(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

// quit_ stays set once either loop sees WM_QUIT, and then neither runs again; a GetMessage error
// ends it as well.
void TWin32Backend::RunMessageLoop() {
    if (quit_) return;
    if (TForm* mainForm = Application().MainForm(); mainForm && mainForm->Visible()) {
        // A form that was visible from the start has not been shown yet.
        if (TNative* native = Ensure(*mainForm); native && !IsWindowVisible(native->window.Get())) ShowForm(*native);
    }
    MSG msg;
    while (!quit_) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            quit_ = true;
            break;
        }
        Dispatch(msg);
    }
}

// Handles only what is already queued and never waits.
void TWin32Backend::ProcessMessages() {
    if (quit_) return;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit_ = true;
            return;
        }
        Dispatch(msg);
    }
}

// The WM_QUIT ends whichever loop is running.
void TWin32Backend::Terminated() { PostQuitMessage(0); }

// The main form's window, else any form record that has a live window, else 0.
std::intptr_t TWin32Backend::MainWindowHandle() {
    TForm* mainForm = Application().MainForm();
    TNative* native = mainForm ? Find(*mainForm) : nullptr;
    if (!native) {
        for (auto& [control, record] : natives_)
            if (record->isForm && record->window) return reinterpret_cast<std::intptr_t>(record->window.Get());
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(native->window.Get());
}

void TWin32Backend::ShowErrorBox(const std::string& title, const std::string& text) {
    // A handle of 0 gives a box with no owner.
    MessageBoxA(reinterpret_cast<HWND>(MainWindowHandle()), text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

bool TWin32Backend::AskRetryCancel(const std::string& title, const std::string& text) {
    return MessageBoxA(reinterpret_cast<HWND>(MainWindowHandle()), text.c_str(), title.c_str(),
                       MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
}

std::optional<std::string> TWin32Backend::SelectFolder(const std::string& initialFolder) {
    // The dialog disables this owner while it runs.
    win32::TSelectFolderDialog dialog(instance_, reinterpret_cast<HWND>(MainWindowHandle()));
    return dialog.Run(initialFolder);
}

HWND TWin32Backend::WindowOf(TControl& control) {
    if (!control.IsWindowed()) return nullptr;
    TNative* native = Find(control);
    return native ? native->window.Get() : nullptr;
}

// A graphic control's input arrives at its parent's window.
HWND TWin32Backend::InputWindowOf(TControl& control) {
    if (control.IsWindowed()) return WindowOf(control);
    return control.Parent() ? WindowOf(*control.Parent()) : nullptr;
}

// A graphic control gets its bounds in the parent's client; a windowed one gets its own client,
// starting at 0,0.
RECT TWin32Backend::ClientRect(TControl& control) {
    RECT rect{};
    if (!control.IsWindowed()) return BoundsOf(control);
    if (HWND window = WindowOf(control)) GetClientRect(window, &rect);
    return rect;
}

RECT TWin32Backend::ScreenRect(TControl& control) {
    RECT rect{};
    if (control.IsWindowed()) {
        if (HWND window = WindowOf(control)) GetWindowRect(window, &rect);
        return rect;
    }
    HWND host = InputWindowOf(control);
    if (!host) return rect;
    rect = BoundsOf(control);
    // The rectangle is mapped as its two corner points.
    MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND TWin32Backend::EditWindowOf(TControl& control) {
    TNative* native = Find(control);
    return native ? native->edit : nullptr;
}

HWND TWin32Backend::ButtonWindowOf(TControl& control) {
    TNative* native = Find(control);
    return native ? native->button : nullptr;
}

// Posts a press and a release at the control's centre in its host window; bounds 10,20,60,40 give
// 35,30. Both are handled later by the loop, and the release is not posted if the press fails.
bool TWin32Backend::PostClick(TControl& control) {
    HWND host = InputWindowOf(control);
    if (!host) return false;
    const RECT rect = ClientRect(control);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return PostMessageA(host, WM_LBUTTONDOWN, MK_LBUTTON, at) && PostMessageA(host, WM_LBUTTONUP, 0, at);
}

bool TWin32Backend::SaveScreenshot(const std::string& bmpPath) {
    const auto main = reinterpret_cast<HWND>(MainWindowHandle());
    if (!main) return false;
    // Pending paints of the window and all its children run first, so the bitmap shows the current
    // state.
    UpdateWindow(main);
    RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return win32::SaveWindowBitmap(main, bmpPath);
}

} // namespace mx::vcl
