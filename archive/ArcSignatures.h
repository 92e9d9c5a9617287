#pragma once
// Recognising archive formats by their first bytes and by file-name extension.
#include <cstdint>
#include <optional>
#include <string>

#include "archive/ArcTypes.h"

namespace mx::archive {

enum class SignatureWhere { AtFileStart, InsideExecutable };

struct SignatureMatch {
    TArcType type;
    std::optional<std::int32_t> archiveStart; // set by the few formats that fix it
};

// The first row of the signature table that matches the four bytes decides.
SignatureMatch ClassifySignature(SignatureWhere where, const std::uint8_t bytes[4]);

// Index of a name's extension in the archive extension table (".UUE" is 0,
// ".ACE" 17), compared without regard to ASCII case; nothing for a name that
// has no extension or one not in the table.
std::optional<int> ArchiveExtensionIndex(const std::string& fileName);

// The extension of a name: from its last "." when that follows the last "\" or
// ":", otherwise empty.
std::string FileExtension(const std::string& fileName);

} // namespace mx::archive
