// Method 6, imploded: a sliding-dictionary code whose items are either a
// literal byte or a (distance, length) match, both coded with Shannon-Fano
// trees that are sent at the start of the entry.
//
// Flag bit 1 picks the dictionary: 8 KB with 7 raw low distance bits, or 4 KB
// with 6. Flag bit 2 picks three trees (literal, length, distance; matches of
// 3 or more) or two (length, distance; literals as plain bytes; matches of 2 or
// more). Each tree is described by a run-length list of bit lengths, one per
// symbol in order; the codes follow from the lengths alone.
//
// Format notes:
// - Codes are handed out from the longest to the shortest, starting at 0 and
//   counting in 16-bit arithmetic. An over-full set of lengths therefore wraps
//   and repeats a code, which the insert reports as an ambiguous tree.
// - The first bit taken from the input picks the branch of a code's highest bit.
// - A length symbol of 63 is followed by 8 more bits to add.
// - Positions before the start of the entry read as zero bytes.
//
// State: three trees kept as arrays of nodes (two child references each; a
// child up to the tree's largest symbol is a leaf, above it another node, -1 is
// empty) with their roots at the top index and internal nodes handed out
// downwards from there, the sort buffer for one tree's lengths, and the
// dictionary in DecoderIO. Every child value lies between 0 and the root, so a
// walk can never leave its array, and it strictly descends, so it always ends.
//
// The input ending is not an error of its own: the item that ran into the end
// is dropped and the entry stops there, short, for the CRC verdict to report.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "archive/decoders/DecodeFailure.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/ExplodeBitReader.h"
#include "archive/decoders/ExplodeTrees.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {

ShannonFanoTree::ShannonFanoTree(TTreeNode* nodes, std::int32_t nodeCount)
    : nodes_(nodes), root_(nodeCount - 1), limit_(nodeCount / 2 - 1), nextFree_(nodeCount - 2) {
    std::fill_n(nodes_, nodeCount, TTreeNode{kEmptyChild, kEmptyChild});
}

bool ShannonFanoTree::Insert(std::int32_t symbol, int bitLength, std::uint16_t code) {
    std::int32_t node = root_;
    for (int bit = bitLength - 1; bit >= 1; --bit) {
        if (node <= limit_) return false;
        std::int32_t& child = ((code >> bit) & 1) ? nodes_[node].Right : nodes_[node].Left;
        if (child == kEmptyChild) {
            // A code set that needs more nodes than the tree has gets indices that
            // read as symbols, so the next walk through one of them fails. Each
            // insert hands out at most one of those, so the counter stays far from
            // 0; the test only makes that impossible to get wrong.
            if (nextFree_ < 0) return false;
            child = nextFree_--;
        }
        node = child;
    }
    std::int32_t& leaf = (code & 1) ? nodes_[node].Right : nodes_[node].Left;
    if (leaf != kEmptyChild) return false;
    leaf = symbol;
    return true;
}

namespace {

constexpr std::int32_t kLengthNodes = 128;
constexpr std::int32_t kLiteralNodes = 512;

struct SortEntry {
    std::uint8_t BitLength; // 1 to 16
    std::uint8_t Symbol;
    std::uint16_t Code;
};

// Walking a tree costs a step per bit. The first bits of a code are instead
// looked up in a table built per tree, from bytes already in the input buffer,
// and then taken in the same order as a walk would take them: the reads, and
// with them the counting, the progress reports and a cancel request, happen
// exactly as before. Codes longer than the table, a chunk's last bytes and the
// end of the input go the step-by-step way.
constexpr int kLookupBits = 10;
constexpr int kMaxCodeBits = 16;
constexpr std::uint32_t kLookupSize = 1u << kLookupBits;

struct LookupEntry {
    enum Kind : std::uint8_t { kLeaf, kInner, kEmptyBranch };
    std::uint16_t Value; // the symbol, or the node reached
    std::uint8_t Length; // bits taken to get there
    Kind What;
};

void BuildLookup(const ShannonFanoTree& tree, LookupEntry* table) {
    for (std::uint32_t v = 0; v < kLookupSize; ++v) {
        std::int32_t node = tree.Root();
        LookupEntry e{0, kLookupBits, LookupEntry::kInner};
        for (int i = 0; i < kLookupBits; ++i) {
            std::int32_t child = (v >> i & 1) ? tree.Node(node).Right : tree.Node(node).Left;
            if (child == kEmptyChild) {
                e = LookupEntry{0, static_cast<std::uint8_t>(i + 1), LookupEntry::kEmptyBranch};
                break;
            }
            node = child;
            if (node <= tree.Limit()) {
                e = LookupEntry{static_cast<std::uint16_t>(node), static_cast<std::uint8_t>(i + 1), LookupEntry::kLeaf};
                break;
            }
        }
        if (e.What == LookupEntry::kInner) e.Value = static_cast<std::uint16_t>(node);
        table[v] = e;
    }
}

// The next eight bytes of the input as one number, the first in the low bits.
std::uint64_t PeekEightBytes(const std::uint8_t* p) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int i = 7; i >= 0; --i)
            v = v << 8 | p[i];
    }
    return v;
}

// Decodes a symbol from the low bits of window without taking anything. Returns
// the bits it takes, or 0 when the step-by-step way has to decide (an empty
// branch, which it reports at the right moment, or a path deeper than any code).
int PeekSymbol(const ShannonFanoTree& tree, const LookupEntry* table, std::uint64_t window, std::int32_t& symbol) {
    const LookupEntry e = table[window & (kLookupSize - 1)];
    if (e.What == LookupEntry::kLeaf) {
        symbol = e.Value;
        return e.Length;
    }
    if (e.What == LookupEntry::kEmptyBranch) return 0;
    std::int32_t node = e.Value;
    int used = kLookupBits;
    while (node > tree.Limit()) {
        if (used == kMaxCodeBits) return 0;
        const std::int32_t child = (window >> used & 1) ? tree.Node(node).Right : tree.Node(node).Left;
        ++used;
        if (child == kEmptyChild) return 0;
        node = child;
    }
    symbol = node;
    return used;
}

// Tracks whether any read ran past the end of the input; every field of an
// item goes through here.
class ItemReader {
public:
    explicit ItemReader(DecoderIO& io) : io_(io), bits_(io) {}
    std::int32_t Bits(int n) {
        std::int32_t v = bits_.Bits(n);
        if (v < 0) exhausted_ = true;
        return v;
    }
    // The symbol, or -1 once the input has ended inside the code.
    std::int32_t Symbol(const ShannonFanoTree& tree, const LookupEntry* table) {
        if (!io_.FirstRead && io_.LastRead != -1) {
            std::uint32_t window = io_.CurByte;
            int available = io_.BitsLeft;
            for (std::int32_t p = io_.InPos; available < kLookupBits && p < io_.InCount; ++p, available += 8)
                window |= static_cast<std::uint32_t>(io_.InBuf[p]) << available;
            const LookupEntry e = table[window & (kLookupSize - 1)];
            if (e.Length <= available) {
                if (!Take(e.Length)) return -1;
                if (e.What == LookupEntry::kLeaf) return e.Value;
                if (e.What == LookupEntry::kEmptyBranch) io_.RaiseError(failAmbiguousTree);
                return Walk(tree, e.Value);
            }
        }
        return Walk(tree, tree.Root());
    }
    bool Exhausted() const { return exhausted_; }

private:
    std::int32_t Walk(const ShannonFanoTree& tree, std::int32_t node) {
        const std::int32_t limit = tree.Limit();
        while (node > limit) {
            std::int32_t bit = bits_.Bit();
            if (bit < 0) {
                exhausted_ = true;
                return -1;
            }
            std::int32_t child = bit ? tree.Node(node).Right : tree.Node(node).Left;
            if (child == kEmptyChild) io_.RaiseError(failAmbiguousTree);
            node = child;
        }
        return node;
    }

    // Takes bits already looked at, fetching the next byte as soon as one is
    // used up. False when the input ends before all of them are taken.
    bool Take(int count) {
        if (count < io_.BitsLeft) {
            io_.CurByte = static_cast<std::uint8_t>(io_.CurByte >> count);
            io_.BitsLeft = static_cast<std::uint8_t>(io_.BitsLeft - count);
            return true;
        }
        while (count > 0) {
            int take = count < io_.BitsLeft ? count : io_.BitsLeft;
            io_.CurByte = static_cast<std::uint8_t>(take == 8 ? 0 : io_.CurByte >> take);
            io_.BitsLeft = static_cast<std::uint8_t>(io_.BitsLeft - take);
            count -= take;
            if (io_.BitsLeft == 0) {
                io_.LastRead = io_.NextInByte();
                if (io_.LastRead == -1) {
                    if (count == 0) return true;
                    exhausted_ = true;
                    return false;
                }
                io_.CurByte = static_cast<std::uint8_t>(io_.LastRead);
                io_.BitsLeft = 8;
            }
        }
        return true;
    }

    DecoderIO& io_;
    LegacyBitReader bits_;
    bool exhausted_ = false;
};

// Reads one tree's description, gives every described symbol its code and
// inserts it. False when the description has more entries than the tree has
// symbols; an insert conflict raises at once.
bool ReadTree(DecoderIO& io, ShannonFanoTree& tree, SortEntry* sortBuf) {
    const std::int32_t symbols = tree.Limit() + 1;
    std::int32_t count = 0;
    // At the end of the input each byte reads as 255: 16 codes of 16 bits, so a
    // truncated description soon runs over the symbol count.
    int bytes = (io.ReadBits(8) & 0xFF) + 1;
    for (int i = 0; i < bytes; ++i) {
        int v = io.ReadBits(8) & 0xFF;
        int bitLength = (v & 15) + 1;
        int repeat = (v >> 4) + 1;
        if (count + repeat > symbols) return false;
        for (int r = 0; r < repeat; ++r, ++count)
            sortBuf[count] = SortEntry{static_cast<std::uint8_t>(bitLength), static_cast<std::uint8_t>(count), 0};
    }
    std::stable_sort(sortBuf, sortBuf + count,
                     [](const SortEntry& a, const SortEntry& b) { return a.BitLength < b.BitLength; });

    std::uint16_t code = 0;
    std::uint16_t increment = 0;
    int lastLength = 0;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        SortEntry& e = sortBuf[i];
        code = static_cast<std::uint16_t>(code + increment);
        if (e.BitLength != lastLength) {
            lastLength = e.BitLength;
            increment = static_cast<std::uint16_t>(1u << (16 - lastLength));
        }
        e.Code = static_cast<std::uint16_t>(code >> (16 - e.BitLength));
        if (!tree.Insert(e.Symbol, e.BitLength, e.Code)) io.RaiseError(failAmbiguousTree);
    }
    return true;
}

} // namespace

void Explode(DecoderIO& io) {
    const std::uint16_t flags = io.Entry().Flags;
    const bool bigDict = (flags & 2) != 0;
    const bool literalTree = (flags & 4) != 0;
    const std::int32_t minMatch = literalTree ? 3 : 2;

    // Working memory for this entry only; without all of it the entry is skipped
    // silently, as the component does for every method.
    std::unique_ptr<TTreeNode[]> lengthNodes(new (std::nothrow) TTreeNode[kLengthNodes]);
    std::unique_ptr<TTreeNode[]> distanceNodes(new (std::nothrow) TTreeNode[kLengthNodes]);
    std::unique_ptr<TTreeNode[]> literalNodes(literalTree ? new (std::nothrow) TTreeNode[kLiteralNodes] : nullptr);
    std::unique_ptr<SortEntry[]> sortBuf(new (std::nothrow) SortEntry[256]);
    std::unique_ptr<LookupEntry[]> lookups(new (std::nothrow) LookupEntry[3 * kLookupSize]);
    DictLease lease(io);
    if (!lengthNodes || !distanceNodes || (literalTree && !literalNodes) || !sortBuf || !lookups || !lease.Obtain(8192))
        return;
    io.DictSize = bigDict ? 8192 : 4096;

    ShannonFanoTree lengths(lengthNodes.get(), kLengthNodes);
    ShannonFanoTree distances(distanceNodes.get(), kLengthNodes);
    std::optional<ShannonFanoTree> literals;
    if (literalTree) literals.emplace(literalNodes.get(), kLiteralNodes);
    if ((literals && !ReadTree(io, *literals, sortBuf.get())) || !ReadTree(io, lengths, sortBuf.get()) ||
        !ReadTree(io, distances, sortBuf.get()))
        io.RaiseError(failBadBlock);
    io.ResetDict();
    LookupEntry* const lengthLookup = lookups.get();
    LookupEntry* const distanceLookup = lengthLookup + kLookupSize;
    LookupEntry* const literalLookup = distanceLookup + kLookupSize;
    BuildLookup(lengths, lengthLookup);
    BuildLookup(distances, distanceLookup);
    if (literals) BuildLookup(*literals, literalLookup);

    const int lowBits = bigDict ? 7 : 6;
    const auto dictMask = static_cast<std::uint16_t>(io.DictSize - 1);
    std::uint8_t* const dict = io.Dict.data();
    const std::int64_t unpackedSize = io.Entry().UnpackedSize;
    const std::uint64_t lowMask = (1u << lowBits) - 1;
    ItemReader in(io);
    // Tested before each item: an entry of size 0 holds no item at all.
    while (io.TotalOut < unpackedSize) {
        // An item takes at most 1 + 7 + 16 + 16 + 8 = 48 bits, so when the bits
        // left of this byte and the next eight bytes can all be fetched quietly it
        // is decoded from them in place and its bits taken at once afterwards.
        // Anything unusual is left to the step-by-step way below, which starts
        // the item afresh because nothing has been taken.
        if (io.BitsLeft != 0 && !io.FirstRead && io.QuietLeft() >= 8) {
            const int bitsLeft = io.BitsLeft;
            const std::uint64_t inHand = io.CurByte & ((1u << bitsLeft) - 1);
            const std::uint64_t window = inHand | PeekEightBytes(io.InBuf + io.InPos) << bitsLeft;
            std::int32_t c = 0;
            if (window & 1) {
                int used = 9;
                if (literals) {
                    used = PeekSymbol(*literals, literalLookup, window >> 1, c);
                    if (used != 0) ++used;
                } else {
                    c = static_cast<std::int32_t>(window >> 1 & 0xFF);
                }
                if (used != 0) {
                    LegacyBitReader::AdvanceBits(io, used);
                    PutWindowByte(io, dict, dictMask, static_cast<std::uint8_t>(c));
                    continue;
                }
            } else {
                const auto low = static_cast<std::int32_t>(window >> 1 & lowMask);
                int used = 1 + lowBits;
                std::int32_t high = 0;
                std::int32_t length = 0;
                const int highBits = PeekSymbol(distances, distanceLookup, window >> used, high);
                used += highBits;
                const int lengthBits = highBits != 0 ? PeekSymbol(lengths, lengthLookup, window >> used, length) : 0;
                used += lengthBits;
                if (lengthBits != 0) {
                    if (length == 63) {
                        length += static_cast<std::int32_t>(window >> used & 0xFF);
                        used += 8;
                    }
                    LegacyBitReader::AdvanceBits(io, used);
                    length += minMatch;
                    const std::int32_t distance = ((high << lowBits) | low) & dictMask;
                    CopyFromWindow(io, dict, dictMask, (io.DictPos - (distance + 1)) & dictMask, length);
                    continue;
                }
            }
        }
        std::int32_t flag = in.Bits(1);
        if (flag < 0) break;
        if (flag) {
            std::int32_t c = literals ? in.Symbol(*literals, literalLookup) : in.Bits(8);
            if (in.Exhausted()) break;
            PutWindowByte(io, dict, dictMask, static_cast<std::uint8_t>(c));
            continue;
        }
        std::int32_t low = in.Bits(lowBits);
        std::int32_t high = in.Symbol(distances, distanceLookup);
        std::int32_t length = in.Symbol(lengths, lengthLookup);
        if (length == 63) length += in.Bits(8);
        // Past the end of the input every field would read as all ones and the
        // entry would be padded to its full size with made-up matches; a short
        // output tells the truth at once.
        if (in.Exhausted()) break;
        length += minMatch;
        std::int32_t distance = ((high << lowBits) | low) & dictMask;
        std::int32_t pos = (io.DictPos - (distance + 1)) & dictMask;
        // The whole match goes out even when it runs past the entry's size.
        CopyFromWindow(io, dict, dictMask, pos, length);
    }
}

} // namespace mx::archive
