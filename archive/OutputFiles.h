#pragma once
// Creating an entry's output file, shared by the component and by front ends
// that write entries on threads of their own. Touches no component state, so
// any thread may call it; folders made at the same time by another thread
// count as made.
#include <cstdint>
#include <string>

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

// Writes count bytes to the file, setting count to the bytes written; false
// when that is fewer. A failure of the file layer raises EInOutError.
bool WriteWhole(platform::File& file, const std::uint8_t* data, std::int32_t& count);

} // namespace mx::archive
