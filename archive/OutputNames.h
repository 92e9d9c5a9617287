#pragma once
// Where an entry's file goes, as a function of its decoded name and the run's
// rules alone: every front end names files the same way.
#include <string>

namespace mx::archive {

// The target folder joined with the name's folders (when useStoredDirs) and
// its file part. Whatever the name holds (a drive, a leading "\", "..",
// device names), the file stays below extractDir.
std::string OutputNameFor(std::string name, const std::string& extractDir, bool useStoredDirs);

} // namespace mx::archive
