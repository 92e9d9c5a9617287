// The wizard's own run, with the driver started once the window exists and
// stopped when the message loop ends.
#include "mx_setup/RunWizard.h"

#include "Driver.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return mx::wizard::RunWizard(instance, {.windowMade = mx::e2e::StartDriver, .loopEnded = mx::e2e::StopDriver});
}
