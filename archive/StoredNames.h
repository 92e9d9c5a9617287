#pragma once
// What an entry's header says its name is. The name field alone is OEM text,
// but today's archivers write UTF-8: they set flag bit 11, or add Info-ZIP's
// Unicode path field (0x7075) beside an OEM name for the older readers, or,
// as Info-ZIP's zip does on Unix, write it with no mark but the system the
// directory says the entry was made on.
#include <cstdint>
#include <string>

#include "archive/zip/ZipReader.h"

namespace mx::archive {

// A stored name as one header holds it: the name field up to its first NUL,
// the header's flags and its extra field, and the system the entry was made
// on (from the directory, as a local header does not say). A plain text is an
// OEM name.
struct StoredName {
    std::string Bytes;
    std::uint16_t Flags = 0;
    std::string Extra;
    std::uint8_t MadeOn = 0;

    StoredName() = default;
    StoredName(std::string bytes, std::uint16_t flags = 0, std::string extra = {}, std::uint8_t madeOn = 0)
        : Bytes(std::move(bytes)), Flags(flags), Extra(std::move(extra)), MadeOn(madeOn) {}
    StoredName(const char* bytes) : Bytes(bytes) {}
};

// The name in the program's code page, every "/" made "\". UTF-8 comes from the
// Unicode path field when its CRC-32 matches the name field (a field that does
// not match was left behind by a tool that renamed the entry, and is ignored),
// else from the name field when bit 11 is set, or when the entry was made on
// Unix and the name field is well-formed UTF-8; otherwise the name field is OEM.
std::string DecodeStoredName(const StoredName& name);
// The same text with its separators as stored ("/", or "\" where a tool put
// one), for a front end whose host may take "\" for part of a name.
std::string DecodeStoredText(const StoredName& name);

// The stored name of a central header or a local header (already read, with
// the central header it belongs to), extra field included. A central name the
// file does not hold whole reads as cut short; an extra field the file ends
// inside counts as far as it goes. A failure of the file layer is returned,
// never taken for a missing field.
zip::ReadOutcome ReadCentralStoredName(platform::File& file, const zip::CentralEntry& entry, StoredName& name);
zip::ReadOutcome ReadLocalStoredName(platform::File& file, const zip::LocalEntry& local,
                                     const CentralHeaderView& central, StoredName& name);

} // namespace mx::archive
