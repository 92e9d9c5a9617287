#include "archive/PeStringTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/File.h"

// How the strings are found, and why every step is checked.
//
// A PE file starts with the DOS header ("MZ"); its 32-bit field at 0x3C
// (e_lfanew) gives the file offset of the NT headers: "PE\0\0", the 20-byte COFF
// header (section count, optional header size) and the optional header, whose
// magic tells PE32 (0x10B) from PE32+ (0x20B) and so where its table of data
// directories starts. Entry 2 of that table is the resource directory, as a
// relative virtual address (RVA). An RVA becomes a file offset through the
// section table that follows the optional header: the section whose virtual
// range holds it, minus its virtual address, plus its raw data offset. We only
// trust the part of a section that is really in the file.
//
// The resource directory is a tree of fixed depth: type -> name -> language ->
// data entry. Each directory is a 16-byte header (counts of named and of id
// entries) followed by 8-byte entries, named ones first. An entry's second word
// is an offset from the start of the resource directory; its high bit says
// "another directory" rather than "data entry". A data entry gives the RVA and
// size of the resource bytes. Strings (type 6) come in blocks of 16: block n
// holds ids (n - 1) * 16 to (n - 1) * 16 + 15, each as a 16-bit length followed
// by that many UTF-16 units.
//
// The file may be anything someone renamed or built to hurt us. So every
// structure must lie inside the file and inside the section it was found in; a
// tree of fixed depth is walked level by level, so an offset that points back
// into its own directory is merely read again, never looped on; and all reads of
// one Open share a byte budget, so no count in the file can make us read much.
namespace mx::archive {

namespace {

constexpr std::uint16_t kTypeString = 6;
// 16-bit string ids give at most 4096 blocks; higher block ids are unreachable.
constexpr std::uint32_t kMaxBlockId = 0x10000 / 16;
// The loader of the systems we run on refuses more sections than this.
constexpr std::uint16_t kMaxSections = 96;
// A block this size already holds 16 strings of about 2000 characters; anything
// beyond it is cut off, and the strings it cuts are missing.
constexpr std::uint32_t kMaxBlockBytes = 64 * 1024;
// All reads of one Open together. A genuine executable's string tables stay far
// below it; a hostile one runs out of budget instead of keeping us busy.
constexpr std::uint64_t kReadBudget = 4 * 1024 * 1024;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get16(p)) | (std::uint32_t{Get16(p + 2)} << 16);
}

// Thrown by Require when the file is not what it claims to be. Caught at the
// level whose result it spoils: the whole table for a bad header, one block for a
// bad block.
struct Malformed {};

void Require(bool condition) {
    if (!condition) throw Malformed{};
}

struct Section {
    std::uint32_t rva;
    std::uint32_t length; // the part present in the file
    std::uint64_t fileOffset;
};

// Where an RVA lands in the file, and how many bytes of its section follow it.
struct Mapped {
    std::uint64_t fileOffset;
    std::uint32_t available;
};

class ImageReader {
public:
    ImageReader(platform::File& file, std::uint64_t size) : file_(file), size_(size) {}

    std::uint64_t Size() const { return size_; }

    // Exactly count bytes at offset, inside the file and within the budget.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
        Require(offset <= size_ && count <= size_ - offset);
        Require(count <= budget_);
        budget_ -= count;
        std::size_t got = 0;
        Require(file_.Seek(static_cast<std::int64_t>(offset)) == 0);
        Require(file_.Read(buffer, count, got) == 0 && got == count);
    }

    std::vector<std::uint8_t> ReadBytes(std::uint64_t offset, std::size_t count) {
        // Checked before the allocation so that a huge count costs nothing.
        Require(offset <= size_ && count <= size_ - offset && count <= budget_);
        std::vector<std::uint8_t> bytes(count);
        if (count > 0) ReadAt(offset, bytes.data(), count);
        return bytes;
    }

private:
    platform::File& file_;
    std::uint64_t size_;
    std::uint64_t budget_ = kReadBudget;
};

std::optional<Mapped> MapRva(const std::vector<Section>& sections, std::uint32_t rva) {
    for (const Section& s : sections) {
        if (rva >= s.rva && rva - s.rva < s.length)
            return Mapped{s.fileOffset + (rva - s.rva), s.length - (rva - s.rva)};
    }
    return std::nullopt;
}

// The resource directory: its place in the file and how far its section goes.
struct ResourceTree {
    std::uint64_t fileOffset;
    std::uint32_t length;
};

struct DirectoryEntry {
    std::uint32_t id;
    std::uint32_t target; // offset from the start of the tree, high bit = directory
};

constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;

// The id entries of the directory at offset (named entries are skipped: types,
// block numbers and languages we look for are all ids).
std::vector<DirectoryEntry> ReadIdEntries(ImageReader& reader, const ResourceTree& tree, std::uint32_t offset) {
    Require(offset <= tree.length && tree.length - offset >= 16);
    std::uint8_t header[16];
    reader.ReadAt(tree.fileOffset + offset, header, sizeof header);
    std::uint32_t named = Get16(header + 12);
    std::uint32_t ids = Get16(header + 14);
    std::uint64_t end = std::uint64_t{offset} + 16 + (std::uint64_t{named} + ids) * 8;
    Require(end <= tree.length);
    std::vector<std::uint8_t> raw = reader.ReadBytes(tree.fileOffset + offset + 16 + named * 8, ids * 8);
    std::vector<DirectoryEntry> entries(ids);
    for (std::uint32_t i = 0; i < ids; ++i)
        entries[i] = {Get32(&raw[i * 8]), Get32(&raw[i * 8 + 4])};
    return entries;
}

std::uint32_t SubdirectoryOf(const DirectoryEntry& e) {
    Require((e.target & kSubdirectoryBit) != 0);
    return e.target & ~kSubdirectoryBit;
}

std::vector<std::uint16_t> ReadBlock(ImageReader& reader, const std::vector<Section>& sections,
                                     const ResourceTree& tree, const DirectoryEntry& blockEntry) {
    std::vector<DirectoryEntry> languages = ReadIdEntries(reader, tree, SubdirectoryOf(blockEntry));
    Require(!languages.empty());
    // The language-neutral string is the one the system gives a program that asks
    // for none in particular; without it, the first language is taken.
    auto chosen = std::find_if(languages.begin(), languages.end(), [](const DirectoryEntry& e) { return e.id == 0; });
    if (chosen == languages.end()) chosen = languages.begin();
    Require((chosen->target & kSubdirectoryBit) == 0);

    std::uint32_t dataEntry = chosen->target;
    Require(dataEntry <= tree.length && tree.length - dataEntry >= 16);
    std::uint8_t entry[16];
    reader.ReadAt(tree.fileOffset + dataEntry, entry, sizeof entry);
    std::uint32_t dataRva = Get32(entry);
    std::uint32_t dataSize = Get32(entry + 4);

    std::optional<Mapped> data = MapRva(sections, dataRva);
    Require(data.has_value() && dataSize <= data->available);
    std::vector<std::uint8_t> raw = reader.ReadBytes(data->fileOffset, std::min(dataSize, kMaxBlockBytes));
    std::vector<std::uint16_t> units(raw.size() / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = Get16(&raw[i * 2]);
    return units;
}

// Code page 1252 for the UTF-16 units 0x80 to 0x9F of its upper half: which
// unit each byte 0x80 + i stands for. Zero marks the five bytes 1252 leaves
// undefined; the system maps those to the C1 control of the same number.
constexpr std::array<std::uint16_t, 32> kCp1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToAnsi(std::uint16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) return static_cast<char>(unit);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        std::uint16_t mapped = kCp1252High[i] != 0 ? kCp1252High[i] : static_cast<std::uint16_t>(0x80 + i);
        if (mapped == unit) return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

bool PeStringTable::Open(platform::File& file) {
    blocks_.clear();
    std::int64_t size = 0;
    if (file.Size(size) != 0 || size <= 0) return false;
    ImageReader reader(file, static_cast<std::uint64_t>(size));

    std::vector<Section> sections;
    std::optional<ResourceTree> tree;
    try {
        std::uint8_t dos[64];
        reader.ReadAt(0, dos, sizeof dos);
        Require(dos[0] == 'M' && dos[1] == 'Z');
        auto ntOffset = static_cast<std::int32_t>(Get32(dos + 0x3C));
        Require(ntOffset >= 0);

        std::uint8_t nt[24];
        reader.ReadAt(static_cast<std::uint64_t>(ntOffset), nt, sizeof nt);
        Require(std::memcmp(nt, "PE\0\0", 4) == 0);
        std::uint16_t sectionCount = Get16(nt + 6);
        std::uint16_t optionalSize = Get16(nt + 20);
        Require(sectionCount <= kMaxSections);

        std::uint64_t optionalOffset = static_cast<std::uint64_t>(ntOffset) + sizeof nt;
        std::vector<std::uint8_t> optional = reader.ReadBytes(optionalOffset, optionalSize);
        Require(optional.size() >= 2);
        std::uint16_t magic = Get16(optional.data());
        Require(magic == 0x10B || magic == 0x20B);
        std::size_t countField = magic == 0x10B ? 92 : 108;
        std::size_t directories = countField + 4;
        Require(optional.size() >= directories);

        std::vector<std::uint8_t> table =
            reader.ReadBytes(optionalOffset + optionalSize, std::size_t{sectionCount} * 40);
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            const std::uint8_t* s = &table[std::size_t{i} * 40];
            std::uint32_t rawSize = Get32(s + 16);
            std::uint32_t rawOffset = Get32(s + 20);
            if (rawOffset >= reader.Size()) continue;
            auto inFile = static_cast<std::uint32_t>(std::min<std::uint64_t>(rawSize, reader.Size() - rawOffset));
            sections.push_back({Get32(s + 12), inFile, rawOffset});
        }

        // An image without a resource directory is still one the system loads;
        // it simply has no strings.
        std::uint32_t directoryCount = Get32(&optional[countField]);
        std::size_t resourceEntry = directories + 2 * 8;
        if (directoryCount > 2 && optional.size() >= resourceEntry + 8) {
            std::uint32_t rva = Get32(&optional[resourceEntry]);
            if (rva != 0) {
                if (std::optional<Mapped> m = MapRva(sections, rva)) tree = ResourceTree{m->fileOffset, m->available};
            }
        }
    } catch (const Malformed&) {
        return false;
    }
    if (!tree) return true;

    std::vector<DirectoryEntry> blockEntries;
    try {
        std::vector<DirectoryEntry> types = ReadIdEntries(reader, *tree, 0);
        auto strings =
            std::find_if(types.begin(), types.end(), [](const DirectoryEntry& e) { return e.id == kTypeString; });
        if (strings == types.end()) return true;
        blockEntries = ReadIdEntries(reader, *tree, SubdirectoryOf(*strings));
    } catch (const Malformed&) {
        return true;
    }

    std::vector<bool> seen(kMaxBlockId + 1);
    for (const DirectoryEntry& e : blockEntries) {
        // The system finds one block per number; with duplicates we keep the first.
        if (e.id == 0 || e.id > kMaxBlockId || seen[e.id]) continue;
        seen[e.id] = true;
        try {
            blocks_.push_back({e.id, ReadBlock(reader, sections, *tree, e)});
        } catch (const Malformed&) {
            // A damaged block costs its own strings only.
        }
    }
    std::sort(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) { return a.blockId < b.blockId; });
    return true;
}

std::string PeStringTable::Load(std::uint32_t id, std::size_t maxChars) const {
    if (id > 0xFFFF) return {};
    std::uint32_t blockId = id / 16 + 1;
    auto block = std::lower_bound(blocks_.begin(), blocks_.end(), blockId,
                                  [](const Block& b, std::uint32_t wanted) { return b.blockId < wanted; });
    if (block == blocks_.end() || block->blockId != blockId) return {};

    const std::vector<std::uint16_t>& units = block->units;
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < id % 16; ++i) {
        if (pos >= units.size()) return {};
        pos += 1 + std::size_t{units[pos]};
    }
    if (pos >= units.size()) return {};
    std::size_t length = units[pos];
    if (length > units.size() - pos - 1) return {};

    std::string text;
    for (std::size_t i = 0; i < std::min(length, maxChars); ++i) {
        std::uint16_t unit = units[pos + 1 + i];
        // The caller sees the text as a C string in its buffer: it ends at a NUL.
        if (unit == 0) break;
        text += ToAnsi(unit);
    }
    return text;
}

} // namespace mx::archive
