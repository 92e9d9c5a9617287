#include "setup/FolderSplit.h"

namespace mx::setup {

TFolderSplit SplitInstallFolder(const std::string& folder) {
    std::string text = folder;
    auto isRoot = [](const std::string& t) {
        return t == "\\" || (t.size() == 3 && t[1] == ':' && t[2] == '\\') || (t.size() == 2 && t[1] == ':');
    };
    while (text.size() > 1 && text.back() == '\\' && !isRoot(text))
        text.pop_back();
    if (isRoot(text)) return {text, ""};

    const auto cut = text.find_last_of("\\:");
    if (cut == std::string::npos) return {"", text};
    const bool keepSeparator = text[cut] == ':' || cut == 0 || text[cut - 1] == ':' || text[cut - 1] == '\\';
    return {text.substr(0, keepSeparator ? cut + 1 : cut), text.substr(cut + 1)};
}

} // namespace mx::setup
