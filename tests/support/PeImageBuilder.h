#pragma once
// Writes small but complete PE images with a chosen string table, so that tests
// of the resource reader are rows of data and corruption cases can start from a
// good image and change one named field.
//
// How an image is made: a 64-byte DOS header whose e_lfanew is 0x40, the NT
// headers right after it (PE32 for i386 or PE32+ for x86-64, 16 data
// directories), and two sections: ".text" (RVA 0x1000, one "ret" instruction)
// and ".rsrc" (RVA 0x2000), both aligned to 0x200 in the file. The resource
// tree is sorted as a linker sorts it: a decoy type 5 entry (one resource whose
// bytes look like a string block holding "99999" for id 1, so a reader that
// takes the wrong type shows it), then type 6 with one directory per string
// block, one language entry per language, data entries, and the blocks of 16
// length-prefixed UTF-16 strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mx::test {

struct PeString {
    std::uint32_t id;
    std::u16string text;
    std::uint16_t language = 0x409;
};

struct PeImageOptions {
    bool pe32Plus = false;
    std::vector<PeString> strings;
    bool resourceDirectory = true; // false: data directory 2 stays empty
};

// File offsets of the fields corruption cases change. "first" means the
// string table's first block (lowest block id) and its first language.
struct PeLayout {
    std::size_t eLfanew = 0x3C;
    std::size_t peSignature = 0;
    std::size_t sectionCount = 0;   // COFF NumberOfSections (16 bits)
    std::size_t optionalSize = 0;   // COFF SizeOfOptionalHeader (16 bits)
    std::size_t magic = 0;          // optional header magic (16 bits)
    std::size_t directoryCount = 0; // NumberOfRvaAndSizes
    std::size_t resourceRva = 0;    // data directory 2: RVA, then size
    std::size_t sectionTable = 0;
    std::size_t resourceSection = 0; // the .rsrc section header
    std::size_t resourceData = 0;    // where .rsrc starts in the file: the root directory
    std::size_t stringTypeEntry = 0; // the root's entry for type 6
    std::size_t blockDirectory = 0;  // type 6's directory of blocks
    std::size_t firstBlockEntry = 0;
    std::size_t firstLanguageDirectory = 0;
    std::size_t firstLanguageEntry = 0;
    std::size_t firstDataEntry = 0;
    std::size_t firstBlockData = 0;
};

struct PeImage {
    std::string bytes;
    PeLayout layout;
};

PeImage BuildPeImage(const PeImageOptions& options);

// Little-endian writes into a built image.
void Put16(std::string& bytes, std::size_t offset, std::uint16_t value);
void Put32(std::string& bytes, std::size_t offset, std::uint32_t value);

} // namespace mx::test
