/*
 * Assembles a PE image in memory in two stages. The requested strings are grouped into 16-string
 * blocks per language and, with a decoy type 5 resource, into a tree of sorted maps; BuildTree
 * lays that tree out as .rsrc bytes and records where chosen entries landed. BuildPeImage then
 * fixes the header offsets, writes the headers, section table, one-byte .text and the tree, and
 * turns the recorded tree offsets into file offsets in PeLayout.
 */
#include "tests/support/PeImageBuilder.h"

#include <array>
#include <map>

namespace mx::test {

// Little-endian; bytes.at throws std::out_of_range instead of growing the string when the offset
// lies past the end.
void Put16(std::string& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<char>(value & 0xFF);
    bytes.at(offset + 1) = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    Put16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kTextRva = 0x1000;
constexpr std::uint32_t kResourceRva = 0x2000;
constexpr std::uint32_t kSubdirectory = 0x80000000u;

// Rounds up to a multiple of alignment: 300 with 0x200 gives 0x200, and 0x201 gives 0x400.
std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// One block's 16 strings as the resource compiler lays them out.
std::string EncodeBlock(const std::array<std::u16string, 16>& strings) {
    std::string out;
    auto unit = [&out](std::uint16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    // Each string becomes its UTF-16 length and then its code units, with no terminator. An empty
    // slot costs one zero unit, so a block of 16 empty strings is 32 bytes.
    for (const std::u16string& s : strings) {
        unit(static_cast<std::uint16_t>(s.size()));
        for (char16_t c : s)
            unit(static_cast<std::uint16_t>(c));
    }
    return out;
}

// A resource tree of types -> names -> languages -> data, laid out in one pass
// once every directory's size is known.
using Languages = std::map<std::uint16_t, std::string>; // language -> resource bytes
using Names = std::map<std::uint32_t, Languages>;
using Types = std::map<std::uint32_t, Names>;

// Offsets inside the tree, relative to the root directory and keyed by type; the first* maps hold
// only the first name and first language reached for that type.
struct TreeOffsets {
    std::map<std::uint32_t, std::size_t> typeEntry;        // type -> its entry in the root
    std::map<std::uint32_t, std::size_t> nameDirectory;    // type -> directory
    std::map<std::uint32_t, std::size_t> firstNameEntry;   // type -> entry of its first name
    std::map<std::uint32_t, std::size_t> firstLanguageDir; // type -> directory of its first name
    std::map<std::uint32_t, std::size_t> firstLanguageEntry;
    std::map<std::uint32_t, std::size_t> firstDataEntry;
    std::map<std::uint32_t, std::size_t> firstData;
};

// Only the id-entry count at offset 14 is written; the other header fields, the named-entry count
// among them, stay zero from the buffer's fill.
void PutDirectory(std::string& out, std::size_t at, std::size_t idEntries) {
    Put16(out, at + 14, static_cast<std::uint16_t>(idEntries));
}

std::string BuildTree(const Types& types, TreeOffsets& where) {
    // Directories first, then data entries, then the data, as linkers do.
    std::size_t size = 16 + 8 * types.size();
    std::size_t dataEntries = 0;
    for (const auto& [type, names] : types) {
        size += 16 + 8 * names.size();
        for (const auto& [name, languages] : names) {
            size += 16 + 8 * languages.size();
            dataEntries += languages.size();
        }
    }
    // Each directory is a 16-byte header plus 8 bytes per entry, and each data entry is 16 bytes.
    // With types 5 and 6 holding one block and one language each, the root takes 16 + 16 and four
    // directories take 24 bytes each, so data entries start at 128 and data at 160.
    std::size_t entryAt = size;
    std::size_t dataAt = entryAt + 16 * dataEntries;
    std::string out(dataAt, '\0');

    PutDirectory(out, 0, types.size());
    // Directories are placed depth first: a type's name directory, then the language directory of
    // each of its names, before the next type's name directory.
    std::size_t next = 16 + 8 * types.size();
    std::size_t typeSlot = 16;
    for (const auto& [type, names] : types) {
        where.typeEntry[type] = typeSlot;
        where.nameDirectory[type] = next;
        Put32(out, typeSlot, type);
        Put32(out, typeSlot + 4, static_cast<std::uint32_t>(next) | kSubdirectory);
        typeSlot += 8;
        std::size_t nameDir = next;
        PutDirectory(out, nameDir, names.size());
        next += 16 + 8 * names.size();
        std::size_t nameSlot = nameDir + 16;
        for (const auto& [name, languages] : names) {
            if (nameSlot == nameDir + 16) {
                where.firstNameEntry[type] = nameSlot;
                where.firstLanguageDir[type] = next;
            }
            Put32(out, nameSlot, name);
            Put32(out, nameSlot + 4, static_cast<std::uint32_t>(next) | kSubdirectory);
            nameSlot += 8;
            std::size_t languageDir = next;
            PutDirectory(out, languageDir, languages.size());
            next += 16 + 8 * languages.size();
            std::size_t languageSlot = languageDir + 16;
            for (const auto& [language, data] : languages) {
                // A type's first language is reached through its lowest block id and lowest
                // language, since the maps iterate in ascending order.
                if (where.firstDataEntry.count(type) == 0) {
                    where.firstLanguageEntry[type] = languageSlot;
                    where.firstDataEntry[type] = entryAt;
                    where.firstData[type] = out.size();
                }
                Put32(out, languageSlot, language);
                // No high bit here: a language entry is a leaf that points at a data entry, not at
                // a subdirectory.
                Put32(out, languageSlot + 4, static_cast<std::uint32_t>(entryAt));
                languageSlot += 8;
                // A data entry holds an RVA, not a tree offset: data appended at tree offset 160
                // lies at RVA 0x20A0. The code page and reserved fields stay zero.
                Put32(out, entryAt, kResourceRva + static_cast<std::uint32_t>(out.size()));
                Put32(out, entryAt + 4, static_cast<std::uint32_t>(data.size()));
                entryAt += 16;
                out += data;
                out.resize(AlignUp(out.size(), 4), '\0');
            }
        }
    }
    return out;
}

} // namespace

PeImage BuildPeImage(const PeImageOptions& options) {
    std::map<std::uint32_t, std::map<std::uint16_t, std::array<std::u16string, 16>>> blocks;
    for (const PeString& s : options.strings)
        blocks[s.id / 16 + 1][s.language][s.id % 16] = s.text;
    Types types;
    std::array<std::u16string, 16> decoy;
    decoy[1] = u"99999";
    types[5][1][0x409] = EncodeBlock(decoy);
    for (const auto& [block, languages] : blocks)
        for (const auto& [language, strings] : languages)
            types[6][block][language] = EncodeBlock(strings);
    TreeOffsets where;
    std::string tree = BuildTree(types, where);

    PeImage image;
    PeLayout& l = image.layout;
    const std::size_t optionalSize = options.pe32Plus ? 240 : 224;
    // For PE32 these come to: signature 0x40, optional header magic 0x58, NumberOfRvaAndSizes
    // 0xB4, data directory 2 at 0xC8, section table 0x138 and the .rsrc header 0x160. PE32+ moves
    // the count to 0xC4, directory 2 to 0xD8 and the table to 0x148.
    l.peSignature = 0x40;
    l.sectionCount = l.peSignature + 4 + 2;
    l.optionalSize = l.peSignature + 4 + 16;
    l.magic = l.peSignature + 24;
    l.directoryCount = l.magic + (options.pe32Plus ? 108 : 92);
    l.resourceRva = l.directoryCount + 4 + 2 * 8;
    l.sectionTable = l.magic + optionalSize;
    l.resourceSection = l.sectionTable + 40;
    const std::size_t textData = kFileAlignment;
    // Headers take the first 0x200 bytes and .text the next 0x200, so the tree starts at file
    // offset 0x400.
    l.resourceData = textData + kFileAlignment;
    const std::size_t resourceRawSize = AlignUp(tree.size(), kFileAlignment);

    std::string& b = image.bytes;
    b.assign(l.resourceData + resourceRawSize, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, l.eLfanew, static_cast<std::uint32_t>(l.peSignature));
    b.replace(l.peSignature, 4, std::string("PE\0\0", 4));
    Put16(b, l.peSignature + 4, options.pe32Plus ? 0x8664 : 0x014C);
    Put16(b, l.sectionCount, 2);
    Put16(b, l.optionalSize, static_cast<std::uint16_t>(optionalSize));
    Put16(b, l.peSignature + 22, options.pe32Plus ? 0x0022 : 0x0102); // executable; large-address aware / 32-bit

    const std::size_t o = l.magic;
    // SizeOfImage covers .text plus the tree rounded to the 0x1000 section alignment: a 300-byte
    // tree gives 0x3000.
    const std::uint32_t imageSize = kResourceRva + static_cast<std::uint32_t>(AlignUp(tree.size(), 0x1000));
    Put16(b, o, options.pe32Plus ? 0x20B : 0x10B);
    Put32(b, o + 4, kFileAlignment);                              // SizeOfCode
    Put32(b, o + 8, static_cast<std::uint32_t>(resourceRawSize)); // SizeOfInitializedData
    Put32(b, o + 16, kTextRva);                                   // AddressOfEntryPoint
    Put32(b, o + 20, kTextRva);                                   // BaseOfCode
    if (options.pe32Plus) {
        Put32(b, o + 24, 0x40000000);
        Put32(b, o + 28, 0x1); // ImageBase 0x140000000
    } else {
        Put32(b, o + 24, kResourceRva); // BaseOfData
        Put32(b, o + 28, 0x400000);     // ImageBase
    }
    Put32(b, o + 32, 0x1000);                   // SectionAlignment
    Put32(b, o + 36, kFileAlignment);           // FileAlignment
    Put16(b, o + 40, 4);                        // operating system version 4.0
    Put16(b, o + 48, options.pe32Plus ? 5 : 4); // subsystem version
    Put16(b, o + 50, options.pe32Plus ? 2 : 0);
    Put32(b, o + 56, imageSize);
    Put32(b, o + 60, kFileAlignment); // SizeOfHeaders
    Put16(b, o + 68, 3);              // console subsystem
    // Stack and heap reserve and commit: 32-bit fields in PE32, 64-bit in PE32+.
    const std::size_t step = options.pe32Plus ? 8 : 4;
    // Only the low 32 bits are written; in PE32+ the upper halves stay zero from the buffer's
    // fill.
    Put32(b, o + 72, 0x100000);
    Put32(b, o + 72 + step, 0x1000);
    Put32(b, o + 72 + 2 * step, 0x100000);
    Put32(b, o + 72 + 3 * step, 0x1000);
    Put32(b, l.directoryCount, 16);
    // When this is off, the .rsrc section and its bytes are still written; only the directory
    // entry stays zero.
    if (options.resourceDirectory) {
        Put32(b, l.resourceRva, kResourceRva);
        Put32(b, l.resourceRva + 4, static_cast<std::uint32_t>(tree.size()));
    }

    auto section = [&b](std::size_t at, const char* name, std::uint32_t virtualSize, std::uint32_t rva,
                        std::uint32_t rawSize, std::uint32_t rawOffset, std::uint32_t characteristics) {
        b.replace(at, 8, std::string(name).append(8 - std::string(name).size(), '\0'));
        Put32(b, at + 8, virtualSize);
        Put32(b, at + 12, rva);
        Put32(b, at + 16, rawSize);
        Put32(b, at + 20, rawOffset);
        Put32(b, at + 36, characteristics);
    };
    // A virtual size of 1 covers only the ret byte written below.
    section(l.sectionTable, ".text", 1, kTextRva, kFileAlignment, static_cast<std::uint32_t>(textData), 0x60000020);
    section(l.resourceSection, ".rsrc", static_cast<std::uint32_t>(tree.size()), kResourceRva,
            static_cast<std::uint32_t>(resourceRawSize), static_cast<std::uint32_t>(l.resourceData), 0x40000040);
    b[textData] = static_cast<char>(0xC3); // ret
    b.replace(l.resourceData, tree.size(), tree);

    // Without strings there is no type 6, and operator[] on the offset maps would insert zeros, so
    // the string-table offsets stay 0.
    if (!blocks.empty()) {
        l.stringTypeEntry = l.resourceData + where.typeEntry[6];
        l.blockDirectory = l.resourceData + where.nameDirectory[6];
        l.firstBlockEntry = l.resourceData + where.firstNameEntry[6];
        l.firstLanguageDirectory = l.resourceData + where.firstLanguageDir[6];
        l.firstLanguageEntry = l.resourceData + where.firstLanguageEntry[6];
        l.firstDataEntry = l.resourceData + where.firstDataEntry[6];
        l.firstBlockData = l.resourceData + where.firstData[6];
    }
    return image;
}

} // namespace mx::test
