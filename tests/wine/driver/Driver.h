#pragma once
// Plays a script of user actions on the wizard from a timer of the window's
// thread, so it also runs inside modal loops (message boxes), and writes what it
// sees to a log for the end-to-end checks.
//
//   MX_DRIVE_SCRIPT    the script (one step a line, "#" starts a comment)
//   MX_DRIVE_LOG       the log it writes
//   MX_DRIVE_SHOT_DIR  the folder screenshots go to
//
// Steps: wait MS | click NAME | rclick NAME | key RETURN|ESCAPE|TAB|SPACE|LETTER |
// alt LETTER | type TEXT | shot FILE.bmp | log [LABEL] | until-stage N TIMEOUT_MS |
// answer-box [TIMEOUT_MS] | lock-key PATH (below HKEY_LOCAL_MACHINE) |
// ask-drive TEXT (the drive question, logged and cancelled) | end
namespace mx::vcl {
class TWin32Backend;
}
namespace mx::setup {
class TFormInstall;
}

namespace mx::e2e {

// Does nothing when MX_DRIVE_SCRIPT is not set.
void StartDriver(vcl::TWin32Backend& backend, setup::TFormInstall& form);
void StopDriver();

} // namespace mx::e2e
