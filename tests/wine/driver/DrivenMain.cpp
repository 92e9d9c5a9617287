// The wizard's program start, unchanged, with the driver started once the window
// exists and stopped when the message loop ends.
#include "platform/Shell.h"
#include "setup/Inst.h"
#include "vcl/Application.h"
#include "vcl/win32/Win32Backend.h"

#include "Driver.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    mx::platform::InitializeCom();
    {
        mx::vcl::TWin32Backend backend(instance);
        mx::vcl::Application().Guard([&] {
            mx::setup::TFormInstall form;
            mx::vcl::Application().SetMainForm(&form);
            mx::e2e::StartDriver(backend, form);
            mx::vcl::Application().Run();
            mx::e2e::StopDriver();
            form.Destroy();
            mx::vcl::Application().SetMainForm(nullptr);
        });
    }
    mx::platform::UninitializeCom();
    return 0;
}
