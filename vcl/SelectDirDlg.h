#pragma once
// The folder-selection dialog: a drive list and a folder list, started in
// Directory; Execute leaves the chosen folder there and returns true, or
// returns false when the user cancels.
#include <string>

namespace mx::vcl {

class TSelectDirDlg {
public:
    std::string Directory;
    bool Execute();
};

} // namespace mx::vcl
