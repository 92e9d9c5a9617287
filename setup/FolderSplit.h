#pragma once
// How the installation folder is split into the folder that must exist already
// and the one level the installation creates.
#include <string>

namespace mx::setup {

struct TFolderSplit {
    std::string parent;
    std::string lastName;
};

// The last name is what follows the last "\" or ":"; the parent keeps that
// separator when it is a ":", a "\" in the first place, or follows a ":" or a
// "\" (so "C:\Merovex" has the parent "C:\"). Trailing backslashes are dropped
// first, so a folder typed as "C:\Apps\Merovex\" is installed like
// "C:\Apps\Merovex"; a drive root ("C:\", "C:", "\") has no last name at all.
TFolderSplit SplitInstallFolder(const std::string& folder);

} // namespace mx::setup
