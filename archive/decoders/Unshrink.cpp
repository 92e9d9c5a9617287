// Method 1, shrunk: dynamic LZW with codes of 9 bits and up, at most 8192
// codes. Codes 0 to 255 are the bytes; 256 introduces a control sequence: 256,1
// widens the codes by one bit and 256,2 frees every code that is no other
// code's prefix (a partial clear). Everything else is a string code.
//
// State: the code table (for each code its parent code, its last byte and how
// many codes extend it), the free list that decides which code a new string
// gets, and a stack on which a string is rebuilt backwards from its last byte.
// Each code read defines one new string: the previous string plus the first
// byte of this one. That lags one step behind the encoder, so a code may name
// the very string it is about to define; it is then the previous string plus
// that string's own first byte.
//
// Format notes:
// - The first code is taken as a byte whatever its value.
// - After a partial clear the freed codes are reused lowest first.
// - The data has no end marker: decoding ends when no whole code is left.
//
// Damaged data can leave a code whose parent chain ends in a code with no
// parent (one that was freed, or never defined); the walk stops there and takes
// that code's byte as the string's first. Parent chains can also form a cycle;
// the stack limit stops it. Codes wider than 16 bits are read in pieces, and
// any value that does not fit the table is damage, so a stream that keeps
// widening its codes still consumes input at every step and ends.
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "archive/decoders/DecodeFailure.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/ExplodeBitReader.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {

namespace {

constexpr std::int32_t kTableSize = 8192;
constexpr std::int32_t kControlCode = 256;
constexpr std::int32_t kFirstFree = 257;
constexpr std::int32_t kNoParent = -1;
// Stands for a code too wide for any table slot.
constexpr std::int32_t kTooWide = std::numeric_limits<std::int32_t>::max();

struct CodeEntry {
    std::int32_t Parent;
    std::uint8_t Char;
    std::uint16_t ChildCount;
};

struct ShrinkTables {
    CodeEntry Codes[kTableSize];
    std::uint16_t FreeCodes[kTableSize]; // slots 257 to 8191 are used
    std::uint16_t Stack[kTableSize];
    std::int32_t FreeIndex = kFirstFree;
    std::int32_t StackTop = 0;

    ShrinkTables() {
        for (std::int32_t i = 0; i < kTableSize; ++i) {
            Codes[i] = CodeEntry{kNoParent, static_cast<std::uint8_t>(i < 256 ? i : 0), 0};
            FreeCodes[i] = static_cast<std::uint16_t>(i);
        }
    }

    void AddCode(std::int32_t parent, std::uint8_t byte) {
        if (FreeIndex >= kTableSize) return; // full until the next partial clear
        std::int32_t code = FreeCodes[FreeIndex++];
        Codes[code].Parent = parent;
        Codes[code].Char = byte;
        ++Codes[parent].ChildCount;
    }

    void PartialClear() {
        StackTop = 0;
        for (std::int32_t code = kFirstFree; code < kTableSize; ++code)
            if (Codes[code].ChildCount == 0) Stack[StackTop++] = static_cast<std::uint16_t>(code);
        FreeIndex = kTableSize;
        // Popping from the top frees the highest code first, so the list ends up
        // ascending and the next string gets the lowest freed code.
        while (StackTop > 0) {
            std::int32_t code = Stack[--StackTop];
            if (Codes[code].Parent != kNoParent) --Codes[Codes[code].Parent].ChildCount;
            Codes[code] = CodeEntry{kNoParent, 0, 0};
            FreeCodes[--FreeIndex] = static_cast<std::uint16_t>(code);
        }
    }
};

// The next code of the given width, -1 when no whole code is left, kTooWide
// when its value cannot be a table index.
std::int32_t ReadCode(LegacyBitReader& bits, std::int32_t width) {
    constexpr std::int32_t kPiece = 16; // wider codes are read in pieces
    if (width <= kPiece) return bits.Bits(width);
    std::int32_t value = bits.Bits(kPiece);
    if (value < 0) return -1;
    bool tooWide = false;
    for (std::int32_t left = width - kPiece; left > 0; left -= kPiece) {
        std::int32_t piece = bits.Bits(left < kPiece ? left : kPiece);
        if (piece < 0) return -1;
        if (piece != 0) tooWide = true;
    }
    return tooWide || value >= kTableSize ? kTooWide : value;
}

// Puts out the first byte and then the stacked ones, last pushed first; in one
// go when the output buffer has room.
void PutString(DecoderIO& io, std::uint8_t first, ShrinkTables& t) {
    const std::int32_t length = t.StackTop + 1;
    if (io.OutCount + length > DecoderIO::kBufferSize) {
        io.PutByte(first);
        while (t.StackTop > 0)
            io.PutByte(static_cast<std::uint8_t>(t.Stack[--t.StackTop]));
        return;
    }
    std::uint8_t* out = io.OutWindow + io.OutCount;
    *out++ = first;
    while (t.StackTop > 0)
        *out++ = static_cast<std::uint8_t>(t.Stack[--t.StackTop]);
    io.OutCount += length;
    io.TotalOut += length;
    if (io.OutCount == DecoderIO::kBufferSize) io.FlushOut();
}

} // namespace

void Unshrink(DecoderIO& io) {
    std::unique_ptr<ShrinkTables> t(new (std::nothrow) ShrinkTables);
    if (!t) return;

    auto push = [&](std::uint8_t byte) {
        if (t->StackTop >= kTableSize) {
            io.FlushOut();
            io.RaiseError(failStackOverflow);
        }
        t->Stack[t->StackTop++] = byte;
    };

    LegacyBitReader bits(io);
    std::int32_t codeSize = 9;
    std::int32_t old = bits.Bits(codeSize);
    if (old < 0) io.RaiseError(failBadBlock);
    std::uint8_t finChar = static_cast<std::uint8_t>(old);
    io.PutByte(finChar);

    for (;;) {
        std::int32_t code = ReadCode(bits, codeSize);
        if (code < 0) return;
        if (code == kControlCode) {
            std::int32_t sub = ReadCode(bits, codeSize);
            if (sub == 1)
                ++codeSize;
            else if (sub == 2)
                t->PartialClear();
            else
                io.RaiseError(failBadBlock);
            continue;
        }
        if (code >= kTableSize) io.RaiseError(failBadBlock);

        const std::int32_t newCode = code;
        if (code >= kFirstFree && t->Codes[code].Parent == kNoParent) {
            // Not defined yet: the string this very step defines.
            push(finChar);
            code = old;
        }
        while (code >= kFirstFree) {
            push(t->Codes[code].Char);
            std::int32_t parent = t->Codes[code].Parent;
            if (parent == kNoParent) {
                // The chain breaks off (a freed or never defined code): its byte
                // becomes the first one of the string.
                --t->StackTop;
                break;
            }
            code = parent;
        }
        finChar = t->Codes[code].Char;
        PutString(io, finChar, *t);

        t->AddCode(old, finChar);
        old = newCode;
    }
}

} // namespace mx::archive
