#pragma once
// The component's messages, identified by string id. Texts are kept byte for byte
// as the product has always shown them, spelling included.
#include <cstdint>
#include <string>

#include "archive/decoders/DecodeFailure.h"

namespace mx::archive {

enum MessageId : std::int32_t {
    msgBadFileHeader = 25108,
    msgBadBlock = failBadBlock,
    msgErrorWritingFile = failWritingFile,
    msgErrorClosingFile = 25137,
    msgIncompleteCodeSet = failIncompleteCodeSet,
    msgCrcCheckFailed = 25151,
    msgNotAccessible = 25156,
    msgErrorOpeningFile = 25235,
    msgUnsupportedArchiveType = 25242,
    msgInvalidFileName = 25243,
    msgInconsistentLocalHeader = 25248,
    msgOutOfMemory = failOutOfMemory,
    msgAmbiguousTree = failAmbiguousTree,
    msgStackOverflow = failStackOverflow,
    msgUnsupportedMethod = failUnsupportedMethod,
    msgInvalidPassword = 26517,
    msgPasswordFailed = 26522,
    // Ours, where the documented messages have none that fits.
    msgDirectoryIncomplete = 26601,
    msgBeyondLimits = 26602,
    msgMoreThanDeclared = failMoreThanDeclared,
    msgLinkOnTheWay = 26605,
    msgOverlappingEntries = 26606,
    msgDamagedName = 26607,
    msgNoFileName = 26608,
    msgLinkAbsolute = 26609,
    msgLinkOutside = 26610,
    msgLinkUnusable = 26611,
    msgCipherUnavailable = failCipherUnavailable,
    msgNotAuthentic = 26613,
    msgSplitArchive = 26614,
};

// The text of a message id; an id outside the table gives an empty text.
std::string MessageText(std::int32_t id);

} // namespace mx::archive
