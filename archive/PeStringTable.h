#pragma once
// The string table of a Windows executable, read straight from the file's
// resource section: the file is never loaded or run, and a damaged or hostile
// header ends the reading cleanly instead of reaching outside the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mx::platform {
class File;
}

namespace mx::archive {

class PeStringTable {
public:
    // Reads the headers and the resource directory. False when the file is not a
    // PE image the system would load as a data file.
    bool Open(platform::File& file);
    // String resource id as the system's LoadString gives it into a buffer of
    // maxChars + 1 characters: at most maxChars ANSI characters; "" when there
    // is no such string (or the table could not be read).
    std::string Load(std::uint32_t id, std::size_t maxChars) const;

private:
    // One block of 16 strings per resource entry, keyed by (id / 16) + 1,
    // kept as the raw UTF-16 units of the block.
    struct Block {
        std::uint32_t blockId;
        std::vector<std::uint16_t> units;
    };
    std::vector<Block> blocks_;
};

} // namespace mx::archive
