#pragma once
// Finding the archives a command line names: a name, the name with ".zip"
// added (as unzip looks), or a quoted wildcard naming several, each done in
// turn. And, for a name that cannot be read as a ZIP archive, the cause.
#include <string>
#include <vector>

namespace mx::unzip {

struct ArchiveNames {
    std::vector<std::string> paths; // host paths, in name order for a wildcard
    std::string missing;            // why nothing was found; empty when something was
};

ArchiveNames FindArchives(const std::string& given);

// Why there is no file at path to read as an archive ("no such file or
// folder", "is a folder"); empty when there is one. Opens nothing.
std::string WhyNoArchiveFile(const std::string& hostPath);
// The system's reason why the file at path cannot be opened for reading;
// empty when it can.
std::string WhyNotOpened(const std::string& hostPath);

} // namespace mx::unzip
