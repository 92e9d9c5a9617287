/*
 * Turns a ZIP entry's stored name into the program's code page and gathers the parts of the name
 * from a central or a local header. DecodeStoredText picks where UTF-8 comes from: first a Unicode
 * path field whose CRC matches the name bytes, then flag bit 11 or a well-formed name made on
 * Unix, else the bytes are OEM. DecodeStoredName then makes each "/" a "\". The two Read functions
 * fill the StoredName that both decoders take.
 */
#include "archive/StoredNames.h"

#include <algorithm>

#include "archive/decoders/Crc32.h"
#include "platform/NameText.h"
#include "platform/Utf8.h"

namespace mx::archive {

namespace {

constexpr std::uint16_t kUtf8Flag = 0x0800;
constexpr std::uint16_t kUnicodePathTag = 0x7075;
constexpr std::uint8_t kMadeOnUnix = 3;

// Little-endian; the caller keeps at + 1 inside s.
std::uint16_t Le16At(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::uint32_t Le32At(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(Le16At(s, at)) | static_cast<std::uint32_t>(Le16At(s, at + 2)) << 16;
}

std::uint32_t Crc32OfText(const std::string& text) {
    // Starts at all ones and is inverted at the end, so the result compares directly with the CRC
    // stored in the field.
    std::uint32_t crc = 0xFFFFFFFF;
    UpdateCrc32(crc, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::int32_t>(text.size()));
    return ~crc;
}

// The UTF-8 name of a version 1 Unicode path field whose CRC matches the name
// field; false when the extra field has no such field. A field that runs past
// the end of the extra field ends the search.
bool UnicodePath(const StoredName& name, std::string& utf8) {
    const std::string& extra = name.Extra;
    // Each record is tag, size, then size data bytes. For example, tag 0x7075 with size 9 holds
    // version 1 at data, the CRC at data + 1 and four name bytes from data + 5.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t tag = Le16At(extra, at);
        const std::size_t size = Le16At(extra, at + 2);
        const std::size_t data = at + 4;
        // Also guarantees the five bytes read below for version and CRC lie inside extra.
        if (data + size > extra.size()) return false;
        if (tag == kUnicodePathTag && size >= 5 && extra[data] == 1 &&
            Le32At(extra, data + 1) == Crc32OfText(name.Bytes)) {
            utf8 = extra.substr(data + 5, size - 5);
            // Ends the name at its first NUL, as the name field does.
            if (auto nul = utf8.find('\0'); nul != std::string::npos) utf8.resize(nul);
            return true;
        }
        at = data + size;
    }
    return false;
}

} // namespace

std::string DecodeStoredText(const StoredName& name) {
    std::string utf8;
    if (UnicodePath(name, utf8)) return platform::NameFromUtf8(utf8);
    // An unflagged Unix name counts as UTF-8 only when it is well-formed; otherwise it falls
    // through to OEM.
    if ((name.Flags & kUtf8Flag) || (name.MadeOn == kMadeOnUnix && platform::IsUtf8(name.Bytes)))
        return platform::NameFromUtf8(name.Bytes);
    return platform::NameFromOem(name.Bytes);
}

std::string DecodeStoredName(const StoredName& name) {
    std::string decoded = DecodeStoredText(name);
    std::replace(decoded.begin(), decoded.end(), '/', '\\');
    return decoded;
}

zip::ReadOutcome ReadCentralStoredName(platform::File& file, const zip::CentralEntry& entry, StoredName& name) {
    name = StoredName{};
    const zip::ReadOutcome read = zip::ReadName(file, entry, name.Bytes);
    if (!read.Ok()) return read;
    name.Flags = entry.View().Flags();
    name.MadeOn = entry.View().MadeOnSystem();
    const zip::ReadOutcome extra = zip::ReadExtra(file, entry, name.Extra);
    // Only a system error on the extra field is returned; an extra field cut short keeps what was
    // read and counts as success.
    return extra.Status == zip::ReadStatus::SystemError ? extra : zip::ReadOutcome{};
}

zip::ReadOutcome ReadLocalStoredName(platform::File& file, const zip::LocalEntry& local,
                                     const CentralHeaderView& central, StoredName& name) {
    const LocalHeaderView h = local.View();
    // MadeOn comes from the central header, because the local header does not record it.
    name = StoredName{local.Name, h.Flags(), {}, central.MadeOnSystem()};
    if (h.ExtraLength() == 0) return {};
    name.Extra.resize(h.ExtraLength());
    std::size_t got = 0;
    // The extra field ends where the data begins: with data at 130 and an extra length of 20, it
    // is read from 110.
    const zip::ReadOutcome read =
        zip::ReadAt(file, local.DataPosition - h.ExtraLength(), name.Extra.data(), name.Extra.size(), &got);
    // Keeps only the bytes actually read when the file ends inside the field.
    name.Extra.resize(got);
    return read;
}

} // namespace mx::archive
