#pragma once
// The system registry, reduced to what the wizard needs: open or create a key
// below one of two roots, read a value with its type, write a text value. Every
// call returns 0 or the system's error code. A key path is relative to the root;
// the empty path is the root itself.
#include <cstdint>
#include <string>

namespace mx::platform {

enum class RegRoot { CurrentUser, LocalMachine };

enum class RegValueType { String, ExpandString, Binary, DWord, Other };

// An open key; closes itself.
class RegKey {
public:
    RegKey() = default;
    ~RegKey();
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    RegKey(RegKey&& other) noexcept;
    RegKey& operator=(RegKey&& other) noexcept;

    bool IsOpen() const noexcept { return handle_ != 0; }
    // Opens an existing key with full access.
    int Open(RegRoot root, const std::string& path);
    // Opens the key, creating it (and any missing key above it) first.
    int Create(RegRoot root, const std::string& path);
    // Reads a value; a missing value is the system's "file not found" (2).
    // data holds the raw bytes, without the terminator of a text.
    int Query(const std::string& name, RegValueType& type, std::string& data) const;
    int SetString(const std::string& name, const std::string& value);
    int SetDWord(const std::string& name, std::uint32_t value);
    // Deletes a subkey of this key that has no subkeys of its own.
    int DeleteSubKey(const std::string& name);
    void Close();

private:
    std::intptr_t handle_ = 0;
};

} // namespace mx::platform
