#pragma once
// A password is bytes, and which bytes a typed password became depends on the
// system that made the archive: Info-ZIP and 7-Zip on Linux keep UTF-8, on
// Windows they take the console's OEM code page or the ANSI one. A password
// with letters beyond ASCII opens an archive from the other kind of system
// only in that system's bytes.
#include <string>
#include <vector>

namespace mx::platform {

// The password as typed (in the program's code page), then the same text in
// UTF-8, in the OEM code pages 437 and 850 and in the ANSI code page 1252
// (on Windows: the system's OEM and ANSI code pages), each form once. Text
// that a code page cannot hold gives no form in it.
std::vector<std::string> PasswordForms(const std::string& typed);

namespace backend {
// The other forms, in that order, by the system's means (an empty one where
// the text does not fit); PasswordForms leaves out repeats.
std::vector<std::string> OtherPasswordForms(const std::string& typed);
} // namespace backend

} // namespace mx::platform
