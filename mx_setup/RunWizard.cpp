/*
 * Runs the install form as the main window of a Win32 backend inside COM, lets optional hooks see
 * the window and the loop's end, then returns the form's exit status.
 */
#include "mx_setup/RunWizard.h"

#include "platform/Shell.h"
#include "setup/Inst.h"
#include "vcl/Application.h"
#include "vcl/win32/Win32Backend.h"

namespace mx::wizard {

int RunWizard(HINSTANCE instance, const TRunHooks& hooks, const std::string& presetFolder) {
    int status = 0;
    platform::InitializeCom();
    {
        vcl::TWin32Backend backend(instance);
        vcl::Application().Guard([&] {
            setup::TFormInstall form;
            form.PresetFolder = presetFolder;
            vcl::Application().SetMainForm(&form);
            if (hooks.windowMade) hooks.windowMade(backend, form);
            vcl::Application().Run();
            if (hooks.loopEnded) hooks.loopEnded();
            status = form.ExitStatus();
            form.Destroy();
            // Clears the main form before the local form goes out of scope at the lambda's end.
            vcl::Application().SetMainForm(nullptr);
        });
    }
    // Comes after the block, so the backend is destroyed while COM is still initialized.
    platform::UninitializeCom();
    return status;
}

} // namespace mx::wizard
