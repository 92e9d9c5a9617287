#pragma once
// When two output names may reach the same file or folder. Entries written at
// the same time must not: the one later in the archive would find the other's
// file, or make a folder where the other makes a file, in an order that today
// follows the archive. The rule errs on the side of a conflict: a conflict
// only makes an entry wait.
#include <string>

namespace mx::unzip {

// The name as the file system may see it: ASCII letters in one case, every
// byte above ASCII alike (a code page or a file system may fold those too),
// and the dots and spaces that end a component dropped.
std::string ConflictKey(const std::string& outputName);
// Whether two keys name the same entry or one lies inside the other.
bool NamesConflict(const std::string& a, const std::string& b);
// Whether a name may reach a file under a name of another spelling (a "~" may
// be a Windows short name): such an entry runs alone.
bool NeedsBarrier(const std::string& outputName);

} // namespace mx::unzip
