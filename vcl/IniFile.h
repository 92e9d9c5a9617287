#pragma once
// An INI file written through the system's private-profile functions: a bare
// file name means the one in the Windows folder.
#include <string>

namespace mx::vcl {

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }
    // Raises "Unable to write to %s" with the file name.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string fileName_;
};

} // namespace mx::vcl
