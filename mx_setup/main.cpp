// Program start of the setup wizard: COM for the window's thread (the shell
// links are written through it), the window made from its description as the
// main window, and the message loop until it closes.
#include "platform/Shell.h"
#include "setup/Inst.h"
#include "vcl/Application.h"
#include "vcl/win32/Win32Backend.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    mx::platform::InitializeCom();
    {
        mx::vcl::TWin32Backend backend(instance);
        mx::vcl::Application().Guard([&] {
            mx::setup::TFormInstall form;
            mx::vcl::Application().SetMainForm(&form);
            mx::vcl::Application().Run();
            form.Destroy();
            mx::vcl::Application().SetMainForm(nullptr);
        });
    }
    mx::platform::UninitializeCom();
    return 0;
}
