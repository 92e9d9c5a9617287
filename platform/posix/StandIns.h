#pragma once
// Characters a Linux name may hold but the program's (Windows) paths would
// read: ":" (a drive), "\" (a separator), and a dot or space that ends a name
// (which Windows drops). With host names on, such a character travels inside
// the program's paths as U+F000 plus its code, the private-use stand-in Wine
// shows Windows programs for the characters of Linux names they cannot hold,
// and is given back on the way to the host.
#include <string>
#include <string_view>

namespace mx::platform::posix {

// One name (no "/") with its characters the program's paths would read made
// stand-ins; "." and ".." stay as they are.
std::string WithStandIns(std::string_view name);
// A "/"-separated host path with the stand-ins of each name given back,
// except where that would make a name "." or "..": a stand-in never moves
// the path.
std::string WithoutStandIns(const std::string& hostPath);

} // namespace mx::platform::posix
