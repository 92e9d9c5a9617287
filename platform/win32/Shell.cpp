/*
 * Thin wrappers over shell, COM and module calls, all on ANSI text. They initialize COM, write a
 * shortcut file, open a file through the shell, play a sound, read an RCDATA resource and find the
 * program's own file. WriteShellLink makes COM objects, so it needs InitializeCom to have run on
 * the calling thread. Most wrappers return nothing and ignore the system's result.
 */
#include "platform/Shell.h"

#include <vector>

#include <windows.h>

#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace mx::platform {

// The HRESULT from CoInitialize is not kept, and each call is meant to be paired with one
// UninitializeCom.
void InitializeCom() { CoInitialize(nullptr); }
void UninitializeCom() { CoUninitialize(); }

namespace {

// Releases a COM interface when it goes out of scope.
template <typename Interface> struct ComReference {
    Interface* pointer = nullptr;
    ComReference() = default;
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;
    ~ComReference() {
        if (pointer) pointer->Release();
    }
    // Gives CoCreateInstance or QueryInterface the slot to fill; each reference here is filled
    // once while still empty.
    void** Out() { return reinterpret_cast<void**>(&pointer); }
};

std::wstring Widen(const std::string& text) {
    // A length of -1 makes the count include the terminating NUL, and the string built from the
    // buffer stops at it. A failed conversion gives an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::vector<wchar_t> wide(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    return std::wstring(wide.data());
}

} // namespace

ShellLinkResult WriteShellLink(const std::string& target, const std::string& arguments,
                               const std::string& workingFolder, const std::string& linkFile) {
    ComReference<IShellLinkA> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IShellLinkA,
                                  link.Out());
    // An object that exists but does not speak IShellLinkA is a missing
    // interface, not a failure to make the object.
    if (hr == E_NOINTERFACE) return {ShellLinkResult::NoInterface, static_cast<std::int32_t>(hr)};
    // Any other failure, or success with no object, is reported as a failure to create.
    if (FAILED(hr) || !link.pointer) return {ShellLinkResult::CreateFailed, static_cast<std::int32_t>(hr)};
    // The HRESULTs of the setters and of Save are not checked; once IPersistFile is obtained the
    // default result is returned.
    link.pointer->SetPath(target.c_str());
    link.pointer->SetArguments(arguments.c_str());
    link.pointer->SetWorkingDirectory(workingFolder.c_str());
    ComReference<IPersistFile> file;
    hr = link.pointer->QueryInterface(IID_IPersistFile, file.Out());
    if (FAILED(hr) || !file.pointer) return {ShellLinkResult::NoInterface, static_cast<std::int32_t>(hr)};
    // FALSE keeps the shortcut object from taking linkFile as its current file.
    file.pointer->Save(Widen(linkFile).c_str(), FALSE);
    return {};
}

void ShellOpen(std::intptr_t owner, const std::string& file, const std::string& parameters,
               const std::string& workingFolder, int showCommand) {
    // Empty parameters or folder are passed as null, so the shell uses its defaults, and the null
    // verb runs the file's default action.
    ShellExecuteA(reinterpret_cast<HWND>(owner), nullptr, file.c_str(),
                  parameters.empty() ? nullptr : parameters.c_str(),
                  workingFolder.empty() ? nullptr : workingFolder.c_str(), showCommand);
}

// SND_ASYNC returns at once while the sound plays.
void PlaySoundAsync(const std::string& name) { PlaySoundA(name.c_str(), nullptr, SND_ASYNC); }

bool ReadModuleResource(const std::string& name, std::string& bytes) {
    // A null module means the program's own executable.
    HRSRC found = FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (!found) return false;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return false;
    // A resource of the loaded module needs no freeing; the bytes are copied out.
    bytes.assign(static_cast<const char*>(data), SizeofResource(nullptr, found));
    return true;
}

std::string ModuleFileName() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A result shorter than the buffer is complete; one that fills it may be truncated. The
        // buffer doubles from 260 through 520 and so on to 33280, and past 32768 whatever was
        // returned is kept.
        if (n < buffer.size() || buffer.size() >= 32768) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace mx::platform
