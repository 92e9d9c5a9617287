/*
 * Drops trailing backslashes unless that would cut into a root, then returns a root whole with no
 * last name, or else its folder and final name.
 */
#include "setup/FolderSplit.h"

#include "platform/PathParts.h"

namespace mx::setup {

TFolderSplit SplitInstallFolder(const std::string& folder) {
    std::string text = folder;
    auto isRoot = [](const std::string& t) {
        return t == "\\" || (t.size() == 3 && t[1] == ':' && t[2] == '\\') || (t.size() == 2 && t[1] == ':');
    };
    while (text.size() > 1 && text.back() == '\\' && !isRoot(text))
        text.pop_back();
    if (isRoot(text)) return {text, ""};

    return {platform::FileDir(text), platform::FilePart(text)};
}

} // namespace mx::setup
