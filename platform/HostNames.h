#pragma once
// How one name lands on the host, for a program that names files as its host
// allows (UseHostNames). The component's own rules (archive/OutputNames) stay
// Windows' everywhere.
#include <string>
#include <string_view>

namespace mx::platform {

// A name (no separator in it) as the host's file system holds it, in the
// program's path form; "" where nothing is left of it.
//   Linux: every character but "/" and NUL is a name's; ":" and "\", and a
//   dot or space that ends the name (which the program's paths would read
//   as a drive, a separator or Windows' trimming), travel as stand-ins.
//   Windows: "<>|?*\":" and the control characters 1 to 31 become "_", as
//   7-Zip writes them; the dots and spaces that end a name go, as Windows
//   drops them; a device name (CON, NUL, COM1 ...) gets "_" in front.
std::string HostNameComponent(std::string_view name);
// Whether a name may hold "\" on this host (Linux), rather than take it for
// a separator (Windows).
bool HostNamesHoldBackslash();
// A path as the host's file system tells names apart: two paths with one key
// name one file. Linux tells every byte apart (unless the program finds names
// as Windows does); Windows folds the letters' case, Unicode's letters too.
std::string HostNameKey(const std::string& programPath);
// A path of the program's form, or the part of one below a folder, as the
// user reads it: "/" for "\" and the stand-ins given back on Linux, as it is
// on Windows.
std::string HostFormOf(const std::string& programPath);

} // namespace mx::platform
