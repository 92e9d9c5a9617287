#include "mx_setup/RunWizard.h"

#include "platform/Shell.h"
#include "setup/Inst.h"
#include "vcl/Application.h"
#include "vcl/win32/Win32Backend.h"

namespace mx::wizard {

int RunWizard(HINSTANCE instance, const TRunHooks& hooks) {
    platform::InitializeCom();
    {
        vcl::TWin32Backend backend(instance);
        vcl::Application().Guard([&] {
            setup::TFormInstall form;
            vcl::Application().SetMainForm(&form);
            if (hooks.windowMade) hooks.windowMade(backend, form);
            vcl::Application().Run();
            if (hooks.loopEnded) hooks.loopEnded();
            form.Destroy();
            vcl::Application().SetMainForm(nullptr);
        });
    }
    platform::UninitializeCom();
    return 0;
}

} // namespace mx::wizard
