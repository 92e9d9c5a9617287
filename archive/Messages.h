#pragma once
// The component's messages, identified by string id. Texts are kept byte for byte
// as the product has always shown them, spelling included.
#include <cstdint>
#include <string>

namespace mx::archive {

enum MessageId : std::int32_t {
    msgBadFileHeader = 25108,
    msgBadBlock = 25109,
    msgErrorWritingFile = 25136,
    msgErrorClosingFile = 25137,
    msgIncompleteCodeSet = 25138,
    msgCrcCheckFailed = 25151,
    msgNotAccessible = 25156,
    msgErrorOpeningFile = 25235,
    msgUnsupportedArchiveType = 25242,
    msgInvalidFileName = 25243,
    msgInconsistentLocalHeader = 25248,
    msgOutOfMemory = 25253,
    msgAmbiguousTree = 25292,
    msgStackOverflow = 25297,
    msgUnsupportedMethod = 25301,
    msgInvalidPassword = 26517,
    msgPasswordFailed = 26522,
};

// The text of a message id; an id outside the table gives an empty text.
std::string MessageText(std::int32_t id);

} // namespace mx::archive
