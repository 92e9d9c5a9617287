#pragma once
// An installation without the window: the steps a user takes, with what every
// page offers unchanged (the folder from the command line, else the one of an
// earlier run, else the default; the options page's boxes as the form stores
// them), no window and no message box. What a box would have said goes into
// the log; the result is the program's exit status.
#include "setup/InstallFailure.h"
#include "setup/SetupCommandLine.h"

namespace mx::setup {

TExitStatus RunUnattended(const TSetupCommand& command);

} // namespace mx::setup
