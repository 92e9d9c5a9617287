#pragma once
// Folders, attributes and the current folder, addressed by Windows paths.
#include <cstdint>
#include <string>

namespace mx::platform {

inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrVolume = 0x08;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;

// A find-first search for the name: true when it finds a file or folder.
bool FindFirstExists(const std::string& path);
bool FolderExists(const std::string& path);
int GetAttributes(const std::string& path, std::uint32_t& attributes);
int SetAttributes(const std::string& path, std::uint32_t attributes);
// Creates one folder level; the parent must exist.
int CreateFolder(const std::string& path);
int RemoveFile(const std::string& path);
// Removes a folder that holds nothing.
int RemoveEmptyFolder(const std::string& path);
// Whether another program holds the file open in a way that keeps it from
// being replaced now (Windows' sharing modes; never on a system without them).
bool FileInUse(const std::string& path);
// The bytes this user may still write on the volume that holds path (or
// would hold it: the nearest folder above that exists); -1 when unknown.
std::int64_t FreeDiskSpace(const std::string& path);
// Gives the file at from the name to, in the same folder or volume, in one
// step: whatever stands at to (a file, a link, nothing) is replaced, never
// written through or followed.
int RenameOver(const std::string& from, const std::string& to);
// Whether a folder between base (excluded) and path (included) is a link or
// another kind of redirection to elsewhere: what is written below it would
// land outside base. Folders that do not exist yet are none.
bool LinkOnTheWay(const std::string& base, const std::string& path);

std::string CurrentFolder();
// The path made absolute against the current folder, "." and ".." applied.
std::string FullPathName(const std::string& path);
int SetCurrentFolder(const std::string& path);

} // namespace mx::platform
