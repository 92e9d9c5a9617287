#pragma once
// Creating an entry's output file, shared by the component and by front ends
// that write entries on threads of their own. Touches no component state, so
// any thread may call it; folders made at the same time by another thread
// count as made.
#include <cstdint>
#include <string>

#include "platform/Interrupts.h"

namespace mx::platform {
class File;
}

namespace mx::archive {

// Creates the file with its missing folders, clearing a read-only mark that
// stands in the way (once). False when it cannot be had.
bool CreateOutputFile(platform::File& file, const std::string& path);
// The same, trying the create first: the folders are looked at only when it
// fails for want of one (or for a read-only mark). Cheaper where most files
// go into folders that entries before them made.
bool CreateOutputFileFirst(platform::File& file, const std::string& path);

// Makes the folder and every missing folder above it; false where it is not
// there afterwards.
bool CreateFolders(const std::string& folder);

// Creates a new file beside path (in its folder, made with its missing
// folders) under a name of its own, for an entry written whole before it
// takes path's place. The temporary name, or empty when none can be had.
// Each name is held in removal (when given) before the file is made, so an
// interrupt that comes between the two still finds it.
std::string CreateTemporaryBeside(platform::File& file, const std::string& path,
                                  platform::RemovalSlot* removal = nullptr);
// Makes a symbolic link to target beside path under a temporary name of its
// own (held in removal as a file is), to take path's place by PutInPlace.
// The temporary name, or empty when none can be had.
std::string MakeTemporaryLinkBeside(const std::string& target, const std::string& path,
                                    platform::RemovalSlot* removal = nullptr);
// Puts the written file (or link) at temporary in path's place: a file or a link there
// is replaced as a name, never written through; a read-only mark in the way
// is cleared once. 0 or the system's error code.
int PutInPlace(const std::string& temporary, const std::string& path);

// Writes count bytes to the file, setting count to the bytes written; false
// when that is fewer. A failure of the file layer raises EInOutError.
bool WriteWhole(platform::File& file, const std::uint8_t* data, std::int32_t& count);

} // namespace mx::archive
