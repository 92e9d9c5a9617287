#pragma once
// The utility library's file copy and shell launch.
#include <string>

namespace mx::vcl {

// Copies source to destination in blocks of 8192 bytes. A destination that names
// an existing folder gets the source's file name appended. The copy gets the
// current date; attributes are not copied. Raises "Cannot open file %s" (the
// source as given), "Cannot create file %s" (the destination's full name), and
// the input/output error of a failed read or write.
void CopyFile(const std::string& source, const std::string& destination);

// Asks the shell to open the file with its default action, the main window as
// owner. Texts are passed whole: a working folder longer than the 79 characters
// a fixed buffer would hold still reaches the shell intact. Failures are not
// reported.
void LaunchFile(const std::string& file, const std::string& parameters, const std::string& workingFolder,
                int showCommand);

} // namespace mx::vcl
