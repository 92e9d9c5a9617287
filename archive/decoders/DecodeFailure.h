#pragma once
// Why a decoder gave up on an entry. The values are the message ids the
// component reports them with, so the two can never drift apart.
#include <cstdint>

namespace mx::archive {

enum DecodeFailure : std::int32_t {
    failNone = 0,
    // The file layer or the output sink raised its own exception: an
    // input/output failure that carries no message of ours.
    failSystemError = -1,
    failBadBlock = 25109,
    failWritingFile = 25136,
    failIncompleteCodeSet = 25138,
    failOutOfMemory = 25253,
    failAmbiguousTree = 25292,
    failStackOverflow = 25297,
    failUnsupportedMethod = 25301,
    // Ours: the data goes on past the size the directory declares. What fits
    // the declared size is written, the rest nowhere.
    failMoreThanDeclared = 26603,
    // Ours: the system offers no AES (or it failed mid-entry).
    failCipherUnavailable = 26612,
};

} // namespace mx::archive
