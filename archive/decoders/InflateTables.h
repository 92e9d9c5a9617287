#pragma once
// The deflate decoder's code tables, and the entry formats its two loops read.
//
// A block sends its codes as lengths; the loops need tables indexed by the
// next bits of the stream. They are built once a block (the fixed code's once
// an entry), so their builders are kept out of the translation units of the
// loops, which run once a symbol: what both sides must agree on is here, and
// the lookups stay inline in the loops. Nothing here knows the input, the
// window or the failure reasons: a builder says what it found and the decoder
// decides what that means for the stream.
#include <array>
#include <cstdint>
#include <vector>

namespace mx::archive::inflate {

// An entry of the multi-level tables in 32 bits: Bits (4), Op (7), Base (21).
// Op is the extra-bit count of a length or distance (0 to 16: Deflate64's
// longest length sends 16), 17 end of block, 18 a literal, 18 + j a link to a
// j-bit sub-table (Base is its arena index), 99 invalid.
constexpr unsigned kOpEnd = 17;
constexpr unsigned kOpLiteral = 18;
constexpr unsigned kOpInvalid = 99;
constexpr std::uint32_t kMaxArena = 1u << 21;

constexpr std::uint32_t MakeEntry(unsigned bits, unsigned op, std::uint32_t base) {
    return bits | (op << 4) | (base << 11);
}
constexpr unsigned EntryBits(std::uint32_t e) { return e & 15; }
constexpr unsigned EntryOp(std::uint32_t e) { return (e >> 4) & 127; }
constexpr std::uint32_t EntryBase(std::uint32_t e) { return e >> 11; }
constexpr std::uint64_t Mask(unsigned n) { return (std::uint64_t{1} << n) - 1; }

// The fast loop's own single-level tables: wide enough that nearly every code
// is found with one lookup. Their entries are laid out for the fewest steps
// per symbol: the low byte is every bit the entry consumes (the code and, for a
// length or distance, its extra bits), the next four bits the code's own length,
// the top half the literal, length base or distance base. A literal has the top
// bit set. A longer code, the end of block, the invalid symbols and Deflate64's
// length with 16 extra bits find kFastSlow and are looked up in the block's own
// tables instead.
constexpr unsigned kFastLitBits = 11;
constexpr unsigned kFastDistBits = 10;
constexpr std::uint32_t kFastLiteral = 0x80000000u;
constexpr std::uint32_t kFastSlow = 0x4000u;

// A multi-level table in the arena.
struct Table {
    std::uint32_t root = 0; // arena index of the first level
    unsigned width = 0;     // its width
    unsigned widestSub = 0; // the widest table below it (0: none)
};

// Both fast tables in one array, so that the loop reaches both from one register.
struct FastTables {
    static constexpr std::uint32_t kDist = 1u << kFastLitBits;
    std::uint32_t entries[(1u << kFastLitBits) + (1u << kFastDistBits)];
    std::uint32_t* Lit() { return entries; }
    std::uint32_t* Dist() { return entries + kDist; }
};

// Every multi-level table of a block (and the fixed code's, until a block of
// codes of its own replaces them) in one array: a link names its sub-table by
// index, and letting go of a block's tables keeps the memory for the next.
class TableArena {
public:
    static constexpr std::uint32_t kNoRoom = 0xFFFFFFFFu;
    // The index of `entries` new entries, all invalid; kNoRoom when the arena
    // would grow past kMaxArena or the memory cannot be had.
    std::uint32_t Allocate(std::uint32_t entries);
    void Clear() { entries_.clear(); }
    std::uint32_t* Data() { return entries_.data(); }
    const std::uint32_t* Data() const { return entries_.data(); }

private:
    std::vector<std::uint32_t> entries_;
};

// What the symbols of a code stand for: those below `first` are literals (the
// end of block at 256); from `first` on they are lengths or distances, with
// these bases and extra bits.
struct Alphabet {
    unsigned first;
    const std::uint16_t* bases;
    const std::uint8_t* extras;
};
extern const Alphabet kLitLenAlphabet;
extern const Alphabet kDistAlphabet;
// Deflate64's: symbol 285 is a length of 3 plus 16 extra bits, and distance
// codes 30 and 31 reach 64 KB back with 14 extra bits.
extern const Alphabet kLitLen64Alphabet;
extern const Alphabet kDist64Alphabet;
// The code-length code of a block header: every symbol is a "literal".
extern const Alphabet kLengthCodeAlphabet;

// How many symbols have a code of each length; [0] counts those without one.
using LengthCounts = std::array<unsigned, 17>;

// The symbols that have a code, in the canonical order of their codes: by
// length, then by value. Those of length len are at start[len] up to
// start[len + 1].
struct CanonicalOrder {
    std::uint16_t symbols[320];
    unsigned start[18];
};

// A code as its lengths describe it, worked out once for both of its tables.
// The lengths are not copied: they must outlive the description.
struct CanonicalCode {
    const std::uint8_t* lengths;
    unsigned n;
    LengthCounts count;
    CanonicalOrder order;
};

void DescribeCode(const std::uint8_t* lengths, unsigned n, CanonicalCode& code);
// The fixed code's literal/length and distance codes; deflate has 30
// distance codes, Deflate64 all 32.
void DescribeFixedCodes(CanonicalCode& lit, CanonicalCode& dist, unsigned distances);

enum class BuildResult { Complete = 0, Incomplete = 1, OverSubscribed = 2, OutOfMemory = 3 };

// The multi-level table of a code, its first level `requested` bits wide (as
// far as the code's shortest and longest lengths allow). An incomplete code
// gets a table too, whose gaps are invalid entries.
BuildResult BuildTable(TableArena& arena, const CanonicalCode& code, const Alphabet& alphabet, unsigned requested,
                       Table& out);
// The fast table of a code, `bits` wide. Only for codes that BuildTable
// accepted (complete, or the fixed distance code).
void BuildFastTable(const CanonicalCode& code, const Alphabet& alphabet, unsigned bits, std::uint32_t* table);

} // namespace mx::archive::inflate
