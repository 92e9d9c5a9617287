#pragma once
// A scratch folder for one test, removed with everything in it afterwards. Its
// path is given in the program's own (Windows) form and in the host's.
#include <string>

namespace mx::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a final "\".
    const std::string& Path() const { return path_; }
    const std::string& HostPath() const { return hostPath_; }
    // Path of a name inside the folder, in Windows form.
    std::string operator/(const std::string& name) const { return path_ + name; }

    // Writes a file below the folder (name in Windows form, relative).
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    static std::string ReadWholeFile(const std::string& windowsPath);

private:
    std::string hostPath_;
    std::string path_;
};

// A file the build made (its path given in the host's form at build time) as
// the program addresses it. Under Wine a path from the Linux root is on Z:.
std::string BuildPath(const std::string& hostPath);

} // namespace mx::test
