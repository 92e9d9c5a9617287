/*
 * Runs a modal folder picker built from plain system controls. Run resolves the start folder,
 * Create registers the class and lays out two labels, a path line, the folder list, the drive
 * combo and OK and Cancel, FillDrives loads the drive roots, and Show fills the list for one
 * folder. A private message loop spins until Finish sets done_, while Proc routes each message
 * through the pointer stored at WM_NCCREATE to Handle. EnterSelected and DriveChosen move current_
 * down, up or across drives by calling Show again, with RootLength, IsRoot, ParentFolder and
 * ChildFolder keeping roots as "C:\" and lower folders without a trailing backslash.
 */
#include "vcl/win32/SelectFolderDialog.h"

#include <algorithm>
#include <cctype>

namespace mx::vcl::win32 {
namespace {

// Create accepts ERROR_CLASS_ALREADY_EXISTS, so a second dialog in the same process reuses the
// registered class.
constexpr char kClassName[] = "MxVclSelectFolder";
// Ids reported in the low word of WM_COMMAND; Handle tells the two lists apart from OK and Cancel
// by them.
constexpr int kFolderList = 101;
constexpr int kDriveList = 102;

// Case-insensitive, for folder and drive names.
bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Resolves a relative path or "\" against the current directory, then strips trailing backslashes
// that are not part of the root: "C:\Dir\" becomes "C:\Dir", while "C:\" keeps its backslash
// because RootLength gives 3.
std::string FullFolder(const std::string& path) {
    char buffer[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    // A result of MAX_PATH or more is the size the buffer would have needed, so a path that does
    // not fit gives an empty string, as a failure does.
    if (length == 0 || length >= MAX_PATH) return {};
    std::string full(buffer, length);
    while (full.size() > RootLength(full) && full.back() == '\\')
        full.pop_back();
    return full;
}

// True only for an existing directory; a file of that name or a failed lookup gives false.
bool FolderExists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The immediate sub-folders without "." and "..", sorted case-insensitively so the list reads the
// same whatever order the file system returns; a missing or unreadable folder gives an empty list.
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    // An empty floppy or CD drive answers "not ready" instead of asking the user.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(ChildFolder(folder, "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            names.push_back(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Restored before the sort so the changed error mode stays local to the search.
    SetErrorMode(oldMode);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    return names;
}

// LB_GETTEXT writes the text and a terminator, so the buffer is one longer and then trimmed; a bad
// index gives LB_ERR and an empty string.
std::string ItemText(HWND list, LRESULT index) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

// Length of the root prefix: "C:\Dir" gives 3, "C:" or "C:Dir" gives 2, "\Dir" gives 1 and a
// relative "Dir" gives 0. For "\\srv\sh\x" the server's backslash is found at 5 and the share's at
// 8, so the root "\\srv\sh\" has length 9.
std::size_t RootLength(const std::string& folder) {
    if (folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':')
        return folder.size() >= 3 && folder[2] == '\\' ? 3 : 2;
    if (folder.rfind("\\\\", 0) == 0) {
        // \\server\share is the root of a network folder.
        std::size_t server = folder.find('\\', 2);
        // With no backslash after the server name the whole string counts as the root.
        if (server == std::string::npos) return folder.size();
        std::size_t share = folder.find('\\', server + 1);
        return share == std::string::npos ? folder.size() : share + 1;
    }
    return folder.rfind('\\', 0) == 0 ? 1 : 0;
}

// Nothing follows the root; an empty string counts as a root too.
bool IsRoot(const std::string& folder) { return folder.size() <= RootLength(folder); }

// Drops the last component but never climbs above the root: "C:\Dir\Sub" gives "C:\Dir", and a
// root comes back unchanged.
std::string ParentFolder(const std::string& folder) {
    if (IsRoot(folder)) return folder;
    const std::size_t root = RootLength(folder);
    const std::size_t slash = folder.find_last_of('\\');
    // For "C:\Dir" the last backslash, at 2, lies inside the root of length 3, so the result is
    // "C:\" and not "C:", which names the drive's current directory.
    if (slash == std::string::npos || slash < root) return folder.substr(0, root);
    return folder.substr(0, slash);
}

// Avoids a doubled backslash after a root: "C:\" and "Dir" give "C:\Dir", "C:\Dir" and "Sub" give
// "C:\Dir\Sub". SubFolders also builds its "*" search pattern this way.
std::string ChildFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

std::optional<std::string> TSelectFolderDialog::Run(const std::string& initialFolder) {
    // An empty, unresolvable or non-existent start folder falls back to the root of the current
    // drive.
    std::string start = FullFolder(initialFolder.empty() ? "\\" : initialFolder);
    if (start.empty() || !FolderExists(start)) start = FullFolder("\\");
    if (!Create()) return std::nullopt;
    FillDrives();
    Show(start);

    // Only an owner this call disabled is enabled again afterwards.
    const bool ownerWasEnabled = owner_ && IsWindowEnabled(owner_);
    if (ownerWasEnabled) EnableWindow(owner_, FALSE);
    ShowWindow(window_.Get(), SW_SHOW);
    SetFocus(folders_);
    // done_ is set by Finish from inside Handle, which runs during IsDialogMessageA or
    // DispatchMessageA below.
    while (!done_) {
        MSG msg;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The application is ending: leave the quit for the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A GetMessage error ends the loop with accepted_ unset, so Run answers nothing.
        if (got < 0) break;
        // Enter in the folder list opens the selected folder; passed on, IsDialogMessage would
        // press the default OK button instead.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && msg.hwnd == folders_) {
            EnterSelected();
            continue;
        }
        // Gives Tab between controls, Alt+letter mnemonics, Enter as the default OK and Escape as
        // IDCANCEL.
        if (IsDialogMessageA(window_.Get(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The owner comes back before the dialog goes, so the activation returns to it.
    if (ownerWasEnabled) EnableWindow(owner_, TRUE);
    window_.Reset();
    if (!accepted_) return std::nullopt;
    // The answer is the folder being shown when OK was pressed, not the item highlighted in the
    // list.
    return current_;
}

bool TSelectFolderDialog::Create() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &TSelectFolderDialog::Proc;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The system's convention for a class brush of a system colour: the colour index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    constexpr DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    // The client area is 340 by 248; AdjustWindowRectEx grows it to the outer size with caption
    // and frame.
    RECT outer{0, 0, 340, 248};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner_) GetWindowRect(owner_, &around);
    // Centred on the owner, or on the screen without one, and clamped at 0: an owner 200 wide at x
    // 10 with a dialog 360 wide gives 10 + (200 - 360) / 2 = -70, so 0.
    const int left = std::max<long>(0, around.left + (around.right - around.left - width) / 2);
    const int top = std::max<long>(0, around.top + (around.bottom - around.top - height) / 2);
    // this goes in as the creation parameter, which Proc stores at WM_NCCREATE.
    window_.Reset(CreateWindowExA(exStyle, kClassName, "Select Directory", style, left, top, width, height, owner_,
                                  nullptr, instance_, this));
    if (!window_) return false;

    HWND window = window_.Get();
    // Each child gets its id and DEFAULT_GUI_FONT; without WM_SETFONT the controls would draw in
    // the system font.
    auto child = [&](const char* cls, const char* text, DWORD childStyle, DWORD childEx, int x, int y, int w, int h,
                     int id) {
        HWND control = CreateWindowExA(childEx, cls, text, WS_CHILD | WS_VISIBLE | childStyle, x, y, w, h, window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return control;
    };
    // Labels use id -1 as nothing refers to them; each label is made just before its list, so its
    // Alt mnemonic moves the focus to that list.
    child("STATIC", "&Folders:", SS_LEFT, 0, 10, 10, 230, 14, -1);
    path_ = child("STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_PATHELLIPSIS, 0, 10, 26, 230, 14, -1);
    folders_ = child("LISTBOX", "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 10,
                     44, 230, 148, kFolderList);
    child("STATIC", "Dri&ves:", SS_LEFT, 0, 10, 200, 230, 14, -1);
    // For a drop-down combo the height is that of its open list.
    drives_ = child("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 10, 216, 230, 200, kDriveList);
    // IDOK and IDCANCEL are the ids IsDialogMessage sends for Enter and Escape, so both keys reach
    // Handle like the buttons.
    child("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 252, 44, 78, 23, IDOK);
    child("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 252, 73, 78, 23, IDCANCEL);
    return true;
}

void TSelectFolderDialog::FillDrives() {
    char buffer[512];
    // Fills the buffer with root strings such as "C:\", each ended by a null, with an extra null
    // after the last; a result at or above the buffer size means they did not fit, and the combo
    // stays empty.
    const DWORD length = GetLogicalDriveStringsA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer) return;
    for (const char* drive = buffer; *drive; drive += lstrlenA(drive) + 1)
        SendMessageA(drives_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive));
}

// Makes folder current and rebuilds the list, with ".." first unless it is a root; the item named
// select, compared case-insensitively, is highlighted, otherwise the first.
void TSelectFolderDialog::Show(const std::string& folder, const std::string& select) {
    current_ = folder;
    SetWindowTextA(path_, current_.c_str());
    // Drawing is held off while the list is refilled, then the whole list is repainted once.
    SendMessageA(folders_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(folders_, LB_RESETCONTENT, 0, 0);
    if (!IsRoot(current_)) SendMessageA(folders_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
    LRESULT selected = 0;
    for (const auto& name : SubFolders(current_)) {
        const LRESULT index = SendMessageA(folders_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // The list has no LBS_SORT, so the index is the insertion order and the names stay in
        // SubFolders' order.
        if (!select.empty() && SameText(name, select)) selected = index;
    }
    SendMessageA(folders_, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SendMessageA(folders_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(folders_, nullptr, TRUE);

    // The combo follows the root: "C:\" matches its "C:\" entry. A network root matches no entry,
    // and CB_SETCURSEL with CB_ERR (-1) clears the selection.
    const std::string root = current_.substr(0, RootLength(current_));
    const LRESULT drive =
        SendMessageA(drives_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(root.c_str()));
    SendMessageA(drives_, CB_SETCURSEL, static_cast<WPARAM>(drive), 0);
}

// ".." goes up and highlights the folder just left: "C:\Dir\Sub" shows "C:\Dir" with "Sub"
// selected; any other name goes down into it.
void TSelectFolderDialog::EnterSelected() {
    const LRESULT index = SendMessageA(folders_, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return;
    const std::string name = ItemText(folders_, index);
    if (name.empty()) return;
    if (name == "..") {
        const std::size_t slash = current_.find_last_of('\\');
        const std::string left = slash == std::string::npos ? std::string() : current_.substr(slash + 1);
        Show(ParentFolder(current_), left);
    } else {
        Show(ChildFolder(current_, name));
    }
}

// Switches only when the chosen root differs from the current one, so picking the same drive keeps
// the folder.
void TSelectFolderDialog::DriveChosen() {
    const LRESULT index = SendMessageA(drives_, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    const LRESULT length = SendMessageA(drives_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return;
    std::string root(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(drives_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(root.data()));
    root.resize(static_cast<std::size_t>(length));
    if (!SameText(root, current_.substr(0, RootLength(current_)))) Show(root);
}

// Only sets the flags; Run's loop ends on its next check and destroys the window there.
void TSelectFolderDialog::Finish(bool accepted) {
    accepted_ = accepted;
    done_ = true;
}

// GWLP_USERDATA holds the dialog and is cleared at WM_NCDESTROY. Messages while window_ is still
// empty, during CreateWindowExA, get default handling.
LRESULT CALLBACK TSelectFolderDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* dialog = reinterpret_cast<TSelectFolderDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (!dialog || !dialog->window_) return DefWindowProcA(window, message, wParam, lParam);
    return dialog->Handle(message, wParam, lParam);
}

// WM_CLOSE counts as Cancel; returning 0 keeps the window alive until Run releases it.
LRESULT TSelectFolderDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: Finish(true); return 0;
        case IDCANCEL: Finish(false); return 0;
        case kFolderList:
            if (HIWORD(wParam) == LBN_DBLCLK) EnterSelected();
            return 0;
        case kDriveList:
            if (HIWORD(wParam) == CBN_SELCHANGE) DriveChosen();
            return 0;
        }
        // Other notifications, such as a selection change in the list, fall through to
        // DefWindowProcA.
        break;
    case WM_CLOSE: Finish(false); return 0;
    }
    return DefWindowProcA(window_.Get(), message, wParam, lParam);
}

} // namespace mx::vcl::win32
