// The shell on Linux: a link is a small text file naming what the real one
// would hold, so tests can read it back; launches and sounds only go to the
// journal; the program's resources and file name are what tests set.
#include "platform/Shell.h"

#include <fstream>

#include "platform/Journal.h"
#include "platform/posix/FolderNameCache.h"
#include "platform/posix/PosixState.h"
#include "platform/posix/StandinSettings.h"

namespace mx::platform {

void InitializeCom() {}
void UninitializeCom() {}

ShellLinkResult WriteShellLink(const std::string& target, const std::string& arguments,
                               const std::string& workingFolder, const std::string& linkFile) {
    const ShellLinkResult planned = posix::Settings().shellLinkFailure;
    if (planned.failure != ShellLinkResult::None) return planned;
    // As with the real link object, a link that cannot be saved is no failure.
    const posix::HostEntry entry = posix::ResolveHostEntry(linkFile);
    if (entry.path.empty()) return {};
    std::ofstream out(entry.path, std::ios::binary | std::ios::trunc);
    if (!out) return {};
    if (!entry.exists) posix::NoteEntryAdded(entry.path);
    out << "target=" << target << "\narguments=" << arguments << "\nworking=" << workingFolder << "\n";
    if (out.flush()) JournalAppend("link " + linkFile + " -> " + target + " (" + arguments + ") in " + workingFolder);
    return {};
}

void ShellOpen(std::intptr_t, const std::string& file, const std::string& parameters, const std::string& workingFolder,
               int showCommand) {
    JournalAppend("launch " + file + " (" + parameters + ") in " + workingFolder + " show " +
                  std::to_string(showCommand));
}

void PlaySoundAsync(const std::string& name) { JournalAppend("sound " + name); }

bool ReadModuleResource(const std::string& name, std::string& bytes) {
    const auto& resources = posix::Settings().resources;
    auto it = resources.find(posix::FoldCase(name));
    if (it == resources.end()) return false;
    bytes = it->second;
    return true;
}

std::string ModuleFileName() { return posix::Settings().moduleFileName; }

} // namespace mx::platform
