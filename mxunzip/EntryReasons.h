#pragma once
// What mxunzip says of an entry: its method's name, and why it failed in
// words that name the cause. Which methods can be decoded is the
// component's to say (an entry it cannot decode ends UnsupportedMethod);
// this only names them.
#include <cstdint>
#include <string>

#include "archive/EntryOutcome.h"

namespace mx::unzip {

// What the listing and the messages need of an entry beyond its report.
struct EntryTraits {
    std::uint16_t method = 0; // of the data as decrypted (an AES entry's from its AES field)
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    bool aes = false;      // stored with method 99
    bool aesKnown = false; // and with an AES field we can read
    bool StrongEncryption() const { return (flags & 0x40) != 0; }
    // Encrypted in a way no password opens here.
    bool UnreadableAes() const { return aes && !aesKnown; }
};

// The name of a compression method by its number ("Deflate", "BZip2" ...),
// or "method N" for one we know no name of.
std::string MethodName(std::uint16_t method);
// The verb of the line told for an extracted entry ("inflating").
std::string ExtractVerb(std::uint16_t method);
// Why the entry failed. systemError: the file layer's code, when a create or
// write failed (0: unknown).
std::string FailureReason(const archive::EntryReport& report, const EntryTraits& traits, int systemError);

} // namespace mx::unzip
