#pragma once
// The whole run of the wizard: COM for the window's thread (the shell links are
// written through it), the window made from its description as the main window,
// and the message loop until it closes. The shipped program runs it as it is; the
// self-driving test build hooks in once the window exists and when the loop ends.
#include <functional>
#include <string>
#include <windows.h>

namespace mx::setup {
class TFormInstall;
}
namespace mx::vcl {
class TWin32Backend;
}

namespace mx::wizard {

struct TRunHooks {
    std::function<void(vcl::TWin32Backend&, setup::TFormInstall&)> windowMade;
    std::function<void()> loopEnded;
};

// Returns the exit status: 0, unless the last installation the user tried failed.
int RunWizard(HINSTANCE instance, const TRunHooks& hooks = {}, const std::string& presetFolder = {});

} // namespace mx::wizard
