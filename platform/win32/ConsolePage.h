#pragma once
// The console's output page is shared with the shell that runs the program;
// whichever way the program ends (its own end, or an interrupt, which does not
// pass through atexit), the page it found is given back.

namespace mx::platform::win32 {

// Gives the console the output page it had before the program changed it (if
// it did).
void RestoreConsoleOutputPage();

} // namespace mx::platform::win32
