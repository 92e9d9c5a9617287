#pragma once
// The shell's services: links, launching a program, playing a sound, and the
// program's own resources.
#include <cstdint>
#include <string>

namespace mx::platform {

// Starts COM for the calling thread (the shell link object needs it).
void InitializeCom();
void UninitializeCom();

// The outcome of writing a shell link. The results of setting the link's fields
// and of saving it are deliberately not part of it: a link that cannot be
// written is skipped without a word.
struct ShellLinkResult {
    enum Failure { None, CreateFailed, NoInterface } failure = None;
    std::int32_t code = 0; // the system's failure code when the object could not be made
};
// Target, arguments and working folder in the ANSI code page; the link file's
// name is converted to UTF-16 for saving.
ShellLinkResult WriteShellLink(const std::string& target, const std::string& arguments,
                               const std::string& workingFolder, const std::string& linkFile);

// Asks the shell to open the file with its default action; owner is the window
// handle of the program's main window (0 for none). Failures are not reported.
void ShellOpen(std::intptr_t owner, const std::string& file, const std::string& parameters,
               const std::string& workingFolder, int showCommand);

// Starts playing the named sound and returns at once.
void PlaySoundAsync(const std::string& name);

// The bytes of an RT_RCDATA resource of the program's own module, by name.
// False when there is no such resource.
bool ReadModuleResource(const std::string& name, std::string& bytes);

// The full file name of the program's own executable.
std::string ModuleFileName();

} // namespace mx::platform
