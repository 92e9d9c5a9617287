#pragma once
// The registry object of the class library: a root key, a current key, and
// paths that are relative to the current key unless they start with "\".
// Opening "\" makes the root itself the current key.
#include <string>

#include "platform/Registry.h"

namespace mx::vcl {

class TRegistry {
public:
    explicit TRegistry(platform::RegRoot root = platform::RegRoot::CurrentUser) : root_(root) {}

    platform::RegRoot RootKey() const { return root_; }
    // Opens the key (creating it when canCreate); on success it becomes the
    // current key, on failure the current key stays as it was.
    bool OpenKey(const std::string& key, bool canCreate);
    // Creates the key without making it current; raises "Failed to create key %s".
    void CreateKey(const std::string& key);
    void CloseKey();
    const std::string& CurrentPath() const { return currentPath_; }

    // A missing value reads as the empty text; a value that is not a text
    // raises "Invalid data type for '%s'".
    std::string ReadString(const std::string& name);
    // Raises "Failed to set data for '%s'".
    void WriteString(const std::string& name, const std::string& value);

private:
    // The full path a key name means from here.
    std::string Resolve(const std::string& key) const;

    platform::RegRoot root_;
    platform::RegKey current_;
    std::string currentPath_;
};

} // namespace mx::vcl
