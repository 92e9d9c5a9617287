/*
 * Lowercases the output name, keeps only its file part and compares that with a fixed list of
 * names, so the folder and the letter case never affect the match.
 */
#include "setup/SettingsFiles.h"

#include "platform/PathParts.h"
#include "platform/Text.h"

namespace mx::setup {

bool IsKeptSettingsFile(const std::string& outputName) {
    static constexpr const char* kSettingsFiles[] = {"hotdirs.ini", "mxedit.ini", "fc.ini",
                                                     "tb.ini",      "mx.mnu",     "arc.ini"};
    const std::string name = platform::FilePart(platform::AnsiLowerCase(outputName));
    for (const char* kept : kSettingsFiles)
        if (name == kept) return true;
    return false;
}

} // namespace mx::setup
