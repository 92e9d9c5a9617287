// Program start of the setup wizard: the window, or with /S an installation
// without it.
#include <windows.h>

#include "mx_setup/RunWizard.h"
#include "mx_setup/SingleInstance.h"
#include "platform/Shell.h"
#include "setup/SetupCommandLine.h"
#include "setup/UnattendedInstall.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
    using namespace mx::setup;
    const TSetupCommand command = ParseSetupCommand(arguments != nullptr ? arguments : "");
    if (!command.error.empty()) {
        if (!command.unattended)
            MessageBoxA(nullptr, (command.error + ".\r\n\r\n" + SetupUsageText()).c_str(), "Merovex Setup",
                        MB_OK | MB_ICONERROR);
        return esUsage;
    }
    mx::wizard::TSingleInstance guard;
    if (!guard.First()) {
        if (!command.unattended) mx::wizard::TSingleInstance::ShowTheOther();
        return esAlreadyRunning;
    }
    if (command.unattended) {
        // The shortcuts are written through COM, as the window's thread does.
        mx::platform::InitializeCom();
        const int status = RunUnattended(command);
        mx::platform::UninitializeCom();
        return status;
    }
    return mx::wizard::RunWizard(instance, {}, command.folder.value_or(""));
}
