// Program start of the setup wizard.
#include "mx_setup/RunWizard.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return mx::wizard::RunWizard(instance); }
