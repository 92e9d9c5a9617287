#pragma once
// The folder-selection dialog: a list of the current folder's sub-folders, a
// list of drives, the current folder spelled out, OK and Cancel. It is modal:
// the owner is disabled while it runs its own message loop.
#include <optional>
#include <string>
#include <vector>

#include "vcl/win32/GdiHandles.h"

namespace mx::vcl::win32 {

// Folder names as the dialog walks them: "C:\" for a root, "C:\Dir\Sub" below.
std::size_t RootLength(const std::string& folder);
bool IsRoot(const std::string& folder);
std::string ParentFolder(const std::string& folder);
std::string ChildFolder(const std::string& folder, const std::string& name);

class TSelectFolderDialog {
public:
    TSelectFolderDialog(HINSTANCE instance, HWND owner) : instance_(instance), owner_(owner) {}
    TSelectFolderDialog(const TSelectFolderDialog&) = delete;
    TSelectFolderDialog& operator=(const TSelectFolderDialog&) = delete;

    // Starts in initialFolder ("\" is the root of the current drive, and so is
    // a folder that does not exist); the chosen folder, or nothing on Cancel.
    std::optional<std::string> Run(const std::string& initialFolder);

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool Create();
    void Show(const std::string& folder, const std::string& select = {});
    void FillDrives();
    void EnterSelected();
    void DriveChosen();
    void Finish(bool accepted);

    HINSTANCE instance_;
    HWND owner_;
    TWindowHandle window_;
    HWND folders_ = nullptr, drives_ = nullptr, path_ = nullptr;
    std::string current_;
    bool done_ = false;
    bool accepted_ = false;
};

} // namespace mx::vcl::win32
