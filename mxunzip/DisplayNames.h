#pragma once
// Names as the user reads them: in the host's form ("/" on Linux), and
// output files relative to the current folder where they lie below it, as
// the user would type them.
#include <string>

namespace mx::unzip {

// A name a terminal shows as it is: each control character as "^" and a
// letter ("^A", "^[" for escape), as unzip shows them, so no name can move
// the cursor, clear the screen or fake a line of output.
std::string Printable(const std::string& text);
// An entry's name as the component decodes it ("\" separated), in the host's form.
std::string HostForm(const std::string& entryName);
// The current folder, as DisplayPath takes it (looked up once per run: a
// many-file run would pay for a look-up per name).
std::string DisplayBase();
// An output path of the program's (Windows) form, as the user would type it
// where base (DisplayBase) is the current folder.
std::string DisplayPath(const std::string& programPath, const std::string& base);

} // namespace mx::unzip
