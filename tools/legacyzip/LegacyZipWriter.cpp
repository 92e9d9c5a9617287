/*
 * Turns plain bytes into shrunk, reduced and imploded streams and wraps them into an archive.
 * Shrink runs an LZW table whose codes widen from 9 bits and which is partly cleared when full or
 * on request. Reduce and Implode both find earlier repeats through a MatchFinder over the input:
 * Reduce turns them into a DLE byte stream that it then codes with per-byte follower sets, and
 * Implode turns them into tokens coded with up to three Huffman trees whose descriptions come
 * before the bits. Every bit stream goes through BitWriter. WriteZip picks the packer by method
 * number and hands the records, with flags, version and encryption filler, to BuildZip.
 */
#include "tools/legacyzip/LegacyZipWriter.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <queue>
#include <random>
#include <stdexcept>

#include "tools/legacyzip/BitWriter.h"
#include "tools/zipbuilder/ZipBuilder.h"

namespace mx::legacyzip {

namespace {

// Reads a byte as unsigned, so bytes above 127 index tables and compare as 128 to 255.
std::uint8_t At(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// Longest earlier match for position i, found through chains of a hash over the
// first minLength bytes.
class MatchFinder {
public:
    // Keeps a reference to data, which must outlive the finder. head_ has one slot per 16-bit hash
    // and prev_ one link per input position, and both start at kNone.
    MatchFinder(const std::string& data, int minLength, std::size_t window, int maxLength)
        : data_(data), minLength_(minLength), window_(window), maxLength_(maxLength), head_(1u << 16, kNone),
          prev_(data.size(), kNone) {}

    struct Match {
        std::size_t distance = 0;
        int length = 0;
    };

    // Finds the best match at i (accepted by the predicate) and enters i.
    Match FindAndInsert(std::size_t i, const std::function<bool(std::size_t, int)>& acceptable) {
        // Length 0 in the result means no match was found or accepted.
        Match best;
        // Fewer than minLength bytes left cannot be hashed, so such positions are neither searched
        // nor entered.
        if (i + static_cast<std::size_t>(minLength_) <= data_.size()) {
            std::uint32_t h = Hash(i);
            std::size_t candidate = head_[h];
            // The chain runs from the newest entry to older ones, and at most 48 of them are
            // tried, which bounds the time spent per position.
            for (int tries = 0; candidate != kNone && tries < 48; ++tries, candidate = prev_[candidate]) {
                std::size_t distance = i - candidate;
                // Positions enter the chains in increasing order, so distances only grow along a
                // chain and the first candidate beyond the window ends the search.
                if (distance > window_) break;
                int length = 0;
                // A match may run past i into the bytes it copies, as LZ77 copies can; it is
                // capped by maxLength and by the bytes left.
                int limit =
                    static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(maxLength_), data_.size() - i));
                while (length < limit && data_[candidate + static_cast<std::size_t>(length)] ==
                                             data_[i + static_cast<std::size_t>(length)])
                    ++length;
                // Hash collisions give candidates shorter than minLength, and these are skipped; a
                // longer match is kept only if the caller's predicate takes it.
                if (length > best.length && length >= minLength_ && acceptable(distance, length)) {
                    best = Match{distance, length};
                    // A match as long as the limit cannot be beaten, so the search stops here.
                    if (length == limit) break;
                }
            }
            // i is entered only after the search, so it never matches itself.
            prev_[i] = head_[h];
            head_[h] = i;
        }
        return best;
    }
    // Enters positions covered by a match without searching from them, so later positions can
    // still find them.
    void Insert(std::size_t i) {
        if (i + static_cast<std::size_t>(minLength_) > data_.size()) return;
        std::uint32_t h = Hash(i);
        prev_[i] = head_[h];
        head_[h] = i;
    }

private:
    // Marks an empty chain slot; it is the largest size_t, so no position in the data can equal
    // it.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Mixes the minLength bytes at i and folds the result to 16 bits, the size of head_.
    std::uint32_t Hash(std::size_t i) const {
        std::uint32_t h = 0;
        for (int k = 0; k < minLength_; ++k)
            h = h * 0x9E3779B1u + At(data_, i + static_cast<std::size_t>(k));
        return (h ^ (h >> 16)) & 0xFFFFu;
    }
    const std::string& data_;
    int minLength_;
    std::size_t window_;
    int maxLength_;
    std::vector<std::size_t> head_;
    std::vector<std::size_t> prev_;
};

// ---------------------------------------------------------------- shrink

class ShrinkEncoder {
public:
    // Codes 0 to 255 stand for single bytes, 256 is kept for control codes, and codes from 257 up
    // are handed out from freeCodes_, which starts as the identity. child_ maps a parent code and
    // a next byte to the code of their string, or -1 when there is none.
    ShrinkEncoder() : child_(kTable * 256, -1) {
        for (int i = 0; i < kTable; ++i) {
            parent_[i] = -1;
            char_[i] = static_cast<std::uint8_t>(i < 256 ? i : 0);
            childCount_[i] = 0;
            freeCodes_[i] = static_cast<std::uint16_t>(i);
        }
    }

    // Walks the input as a growing string w and emits w's code each time w plus the next byte has
    // no code yet, then defines that string and starts again at the byte. Empty input gives an
    // empty stream, and one byte gives that byte's code alone.
    std::string Run(const std::string& data, const ShrinkOptions& options) {
        if (data.empty()) return {};
        std::int32_t w = At(data, 0);
        for (std::size_t i = 1; i < data.size(); ++i) {
            std::uint8_t c = At(data, i);
            // Once the table is full, the string after the code that filled it
            // is cut to one byte, so that the clear can follow that code at once:
            // Info-ZIP's UnZip rejects codes read while the table is full.
            const bool full = freeIndex_ >= kTable;
            std::int32_t next = child_[Key(w, c)];
            if (next >= 0 && !(full && w < 256)) {
                w = next;
                continue;
            }
            Emit(w);
            // The decoder defines w+c only when it reads the next code, so a clear
            // sent now comes before that definition on both sides; and w must
            // survive the clear, or the definition would hang off a freed code.
            const bool due = options.clearEvery != 0 && sinceClear_ >= options.clearEvery;
            // A partial clear frees only codes without children, so w survives it if it is a
            // single byte or has a child; otherwise a due clear waits for a later step.
            if ((full && w < 256) || (due && (w < 256 || childCount_[w] > 0))) {
                // Control code 256 followed by 2 asks for the partial clear. Both fit in 9 bits,
                // so they are sent without widening.
                Emit(256, false);
                Emit(2, false);
                PartialClear();
                sinceClear_ = 0;
            }
            // After a clear, w plus c takes the lowest freed code; with no free code left this
            // adds nothing.
            AddCode(w, c);
            w = c;
        }
        // The string still pending at the end is emitted last.
        Emit(w);
        return bits_.Str();
    }

private:
    static constexpr int kTable = 8192;
    static std::size_t Key(std::int32_t parent, std::uint8_t c) { return static_cast<std::size_t>(parent) * 256 + c; }

    // Before a code too wide for the current size, emits 256, 1 once per extra bit, so the decoder
    // widens in step. For example, code 512 at size 9 sends 256, 1 at 9 bits and then 512 at 10.
    // The size never shrinks, and codes below 8192 need at most 13 bits.
    void Emit(std::int32_t code, bool widen = true) {
        while (widen && code >= (1 << codeSize_)) {
            bits_.Put(256, codeSize_);
            bits_.Put(1, codeSize_);
            ++codeSize_;
        }
        bits_.Put(static_cast<std::uint32_t>(code), codeSize_);
    }

    // Does nothing when no free code is left; each code that is added counts toward clearEvery.
    void AddCode(std::int32_t parent, std::uint8_t c) {
        if (freeIndex_ >= kTable) return;
        std::int32_t code = freeCodes_[freeIndex_++];
        parent_[code] = parent;
        char_[code] = c;
        ++childCount_[parent];
        child_[Key(parent, c)] = code;
        ++sinceClear_;
    }

    // The same steps as the decoder's, so both tables stay identical.
    void PartialClear() {
        // Every code from 257 up without children is a leaf or unused, and only these are freed; a
        // parent they leave childless stays until a later clear.
        std::vector<std::int32_t> stack;
        for (std::int32_t code = 257; code < kTable; ++code)
            if (childCount_[code] == 0) stack.push_back(code);
        freeIndex_ = kTable;
        // The stack pops the highest code first into the highest free slot, so freeCodes_ ends in
        // ascending order and the lowest freed code is handed out first. Freeing 300 and 400
        // leaves freeIndex_ at 8190, with 300 next.
        while (!stack.empty()) {
            std::int32_t code = stack.back();
            stack.pop_back();
            if (parent_[code] != -1) {
                --childCount_[parent_[code]];
                // The link is cleared only if it still names this code.
                if (child_[Key(parent_[code], char_[code])] == code) child_[Key(parent_[code], char_[code])] = -1;
            }
            parent_[code] = -1;
            char_[code] = 0;
            childCount_[code] = 0;
            freeCodes_[--freeIndex_] = static_cast<std::uint16_t>(code);
        }
    }

    BitWriter bits_;
    int codeSize_ = 9;
    std::vector<std::int32_t> child_;
    std::array<std::int32_t, kTable> parent_{};
    std::array<std::uint8_t, kTable> char_{};
    std::array<std::uint16_t, kTable> childCount_{};
    std::array<std::uint16_t, kTable> freeCodes_{};
    // 257 is the first code after the bytes and the control code.
    std::int32_t freeIndex_ = 257;
    std::uint32_t sinceClear_ = 0;
};

// ---------------------------------------------------------------- reduce

int IndexBits(int count) {
    // Bits needed to index a follower set of count entries, never fewer than one: a set of 5 needs
    // 3.
    if (count <= 2) return 1;
    if (count <= 4) return 2;
    if (count <= 8) return 3;
    if (count <= 16) return 4;
    return 5;
}

// The DLE layer: literals (144 doubled as 144, 0) and copies as 144, V, [E], C.
std::vector<std::uint8_t> DleStream(const std::string& data, int factor) {
    // factor splits V: its low 8 - factor bits hold the length and the rest hold the high byte of
    // the distance. For factor 2, mask is 63, the window is 1024 and the longest copy is 321.
    const int mask = 0xFF >> factor;
    const std::size_t window = std::size_t{256} << factor;
    const int maxLength = mask + 255 + 3;
    MatchFinder finder(data, 3, window, maxLength);
    // A copy of 3 from within 256 bytes would need V = 0, which means a literal 144.
    auto acceptable = [](std::size_t distance, int length) { return distance > 256 || length > 3; };
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < data.size()) {
        MatchFinder::Match m = finder.FindAndInsert(i, acceptable);
        if (m.length == 0) {
            std::uint8_t b = At(data, i);
            out.push_back(b);
            // 144 is the escape byte, so a literal 144 is sent as 144, 0.
            if (b == 144) out.push_back(0);
            ++i;
            continue;
        }
        // A worked case for factor 2, distance 300 and length 10: d is 299, high is 1 and len is
        // 7, so the copy is 144, 71, 43. A length of 70 gives len 67, which fills V's length bits
        // with 63 and adds E = 4.
        int len = m.length - 3;
        std::size_t d = m.distance - 1;
        int high = static_cast<int>(d >> 8);
        out.push_back(144);
        out.push_back(static_cast<std::uint8_t>((high << (8 - factor)) | std::min(len, mask)));
        if (len >= mask) out.push_back(static_cast<std::uint8_t>(len - mask));
        out.push_back(static_cast<std::uint8_t>(d & 0xFF));
        // Positions inside the copy are entered for later matches; the first one was entered by
        // FindAndInsert.
        for (int k = 1; k < m.length; ++k)
            finder.Insert(i + static_cast<std::size_t>(k));
        i += static_cast<std::size_t>(m.length);
    }
    return out;
}

// ---------------------------------------------------------------- implode

// Code lengths for every symbol (none left out: the decoders of other programs
// want a complete code over the whole alphabet), at most 16 bits.
std::vector<int> CodeLengths(std::vector<std::uint64_t> freq) {
    const std::size_t n = freq.size();
    // Doubling and adding 1 gives every symbol a weight, so even unused symbols get a leaf and the
    // code stays complete.
    for (auto& f : freq)
        f = f * 2 + 1;
    for (;;) {
        std::vector<int> parent(2 * n, -1);
        using Item = std::pair<std::uint64_t, int>;
        // A min-heap of weight and node, with ties going to the lower index, so the same counts
        // always give the same tree.
        std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
        for (std::size_t i = 0; i < n; ++i)
            heap.push({freq[i], static_cast<int>(i)});
        // Internal nodes are numbered from n upwards, and parent is sized to hold all of them.
        int next = static_cast<int>(n);
        while (heap.size() > 1) {
            Item a = heap.top();
            heap.pop();
            Item b = heap.top();
            heap.pop();
            parent[static_cast<std::size_t>(a.second)] = next;
            parent[static_cast<std::size_t>(b.second)] = next;
            heap.push({a.first + b.first, next++});
        }
        std::vector<int> lengths(n);
        int longest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            int depth = 0;
            // A leaf's code length is its depth, counted by walking its parents up to the root.
            for (int p = parent[i]; p != -1; p = parent[static_cast<std::size_t>(p)])
                ++depth;
            lengths[i] = depth;
            longest = std::max(longest, depth);
        }
        if (longest <= 16) return lengths;
        // Halving narrows the spread between weights, which flattens the tree; the loop repeats
        // until no length exceeds 16.
        for (auto& f : freq)
            f = f / 2 + 1; // flatten and try again
    }
}

struct CodeSet {
    std::vector<int> lengths;
    std::vector<std::uint32_t> codes;
};

// Codes from the lengths the way the decoder derives them: sorted by length and
// symbol, handed out from the last entry to the first.
CodeSet MakeCodes(const std::vector<int>& lengths) {
    CodeSet set{lengths, std::vector<std::uint32_t>(lengths.size())};
    std::vector<int> order(lengths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return lengths[static_cast<std::size_t>(a)] < lengths[static_cast<std::size_t>(b)];
    });
    // code is kept left-aligned in 16 bits and steps by 1 << (16 - len) of the length last used,
    // so the highest symbol of the longest length gets all zeros. For lengths A 1, B 2 and C 2, C
    // gets 00, B gets 01 and A gets 1.
    std::uint16_t code = 0, increment = 0;
    int last = 0;
    for (std::size_t k = order.size(); k-- > 0;) {
        int sym = order[k];
        int len = lengths[static_cast<std::size_t>(sym)];
        code = static_cast<std::uint16_t>(code + increment);
        if (len != last) {
            last = len;
            increment = static_cast<std::uint16_t>(1u << (16 - len));
        }
        // The top len bits of code form the symbol's code, which BitWriter::Code sends highest bit
        // first.
        set.codes[static_cast<std::size_t>(sym)] = static_cast<std::uint32_t>(code >> (16 - len));
    }
    return set;
}

// Sends the lengths as runs of equal values. A first byte holds the number of runs minus 1, then
// each run byte holds run - 1 in its high nibble and length - 1 in its low nibble, with runs
// capped at 16. Twenty 6s followed by forty-four 7s give 4, then F5, 35, F6, F6, B6 in hex.
// Lengths must be 1 to 16, as CodeLengths gives them.
void PutTreeDescription(std::string& out, const std::vector<int>& lengths) {
    std::string runs;
    for (std::size_t i = 0; i < lengths.size();) {
        std::size_t run = 1;
        while (i + run < lengths.size() && run < 16 && lengths[i + run] == lengths[i])
            ++run;
        runs.push_back(static_cast<char>(((run - 1) << 4) | static_cast<std::size_t>(lengths[i] - 1)));
        i += run;
    }
    out.push_back(static_cast<char>(runs.size() - 1));
    out += runs;
}

} // namespace

std::string Shrink(const std::string& data, const ShrinkOptions& options) {
    // The encoder's fixed arrays live inside the object, so make_unique keeps their roughly 72 KB
    // off the stack. A fresh encoder per call means no table state carries over between entries.
    auto encoder = std::make_unique<ShrinkEncoder>();
    return encoder->Run(data, options);
}

std::string Reduce(const std::string& data, int factor) {
    // The factor is checked before any work, so a bad factor produces no output.
    if (factor < 1 || factor > 4) throw std::invalid_argument("reduce factor must be 1 to 4");
    std::vector<std::uint8_t> dle = DleStream(data, factor);

    std::vector<std::array<std::uint32_t, 256>> freq(256);
    for (auto& f : freq)
        f.fill(0);
    // Counting starts as if a 0 byte came before the stream, as the coding loop below also does.
    std::uint8_t last = 0;
    for (std::uint8_t b : dle) {
        ++freq[last][b];
        last = b;
    }
    // Per preceding byte, the follower count with the fewest bits in total.
    std::vector<std::vector<std::uint8_t>> sets(256);
    std::vector<std::array<int, 256>> indexOf(256);
    for (int x = 0; x < 256; ++x) {
        std::vector<int> order(256);
        std::iota(order.begin(), order.end(), 0);
        // Followers are sorted by count, with ties going to the lower byte, so a set takes the
        // most frequent ones first.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[x][a] > freq[x][b]; });
        std::uint64_t total = 0;
        for (int b = 0; b < 256; ++b)
            total += freq[x][static_cast<std::size_t>(b)];
        // With no set, each byte costs 8 bits. A set of n costs 8n bits to describe, 1 plus its
        // index bits for each member, and 9 bits for every other byte. For example, 100 'a' and 10
        // other followers cost 880 bits with no set and 8 + 200 + 90 = 298 bits with a set of one.
        std::uint64_t bestCost = total * 8;
        int bestCount = 0;
        std::uint64_t inSet = 0;
        // At most 32 followers, which 5 index bits can address; the strict comparison keeps the
        // smaller set on a tie.
        for (int count = 1; count <= 32; ++count) {
            inSet += freq[x][static_cast<std::size_t>(order[static_cast<std::size_t>(count - 1)])];
            std::uint64_t cost = 8u * static_cast<std::uint64_t>(count) +
                                 inSet * static_cast<std::uint64_t>(1 + IndexBits(count)) + (total - inSet) * 9;
            if (cost < bestCost) {
                bestCost = cost;
                bestCount = count;
            }
        }
        indexOf[static_cast<std::size_t>(x)].fill(-1);
        for (int k = 0; k < bestCount; ++k) {
            sets[static_cast<std::size_t>(x)].push_back(static_cast<std::uint8_t>(order[static_cast<std::size_t>(k)]));
            indexOf[static_cast<std::size_t>(x)][static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;
        }
    }

    BitWriter bits;
    // The sets are described from byte 255 down to 0, each as a 6-bit count followed by 8 bits per
    // member.
    for (int x = 255; x >= 0; --x) {
        const auto& set = sets[static_cast<std::size_t>(x)];
        bits.Put(static_cast<std::uint32_t>(set.size()), 6);
        for (std::uint8_t b : set)
            bits.Put(b, 8);
    }
    last = 0;
    for (std::uint8_t b : dle) {
        const auto& set = sets[last];
        // After a byte whose set is empty, the next byte goes out as a plain 8 bits. Otherwise a 0
        // bit flags an index into the set and a 1 bit flags a plain byte.
        if (set.empty()) {
            bits.Put(b, 8);
        } else if (int k = indexOf[last][b]; k >= 0) {
            bits.Put(0, 1);
            bits.Put(static_cast<std::uint32_t>(k), IndexBits(static_cast<int>(set.size())));
        } else {
            bits.Put(1, 1);
            bits.Put(b, 8);
        }
        last = b;
    }
    return bits.Str();
}

std::uint16_t ImplodeFlags(const ImplodeOptions& options) {
    return static_cast<std::uint16_t>((options.bigDictionary ? 2 : 0) | (options.literalTree ? 4 : 0));
}

std::string Implode(const std::string& data, const ImplodeOptions& options) {
    // Copies start at 3 bytes with a literal tree and at 2 without. A length is sent as extra =
    // length - minMatch, using symbols 0 to 63 plus an 8-bit byte at 63, so the longest copy is
    // minMatch + 318.
    const int minMatch = options.literalTree ? 3 : 2;
    // The distance minus 1 is split: its low 6 or 7 bits go out plain and the rest, 0 to 63 for
    // either window, goes through the distance tree. With 8 KB, distance 1000 gives 999, low bits
    // 103 and distance symbol 7.
    const int lowBits = options.bigDictionary ? 7 : 6;
    const std::size_t window = options.bigDictionary ? 8192 : 4096;
    const int maxLength = minMatch + 63 + 255;

    struct Token {
        int length; // 0: a literal
        std::uint32_t value;
    };
    std::vector<Token> tokens;
    MatchFinder finder(data, minMatch, window, maxLength);
    // Every match is accepted here, since this encoding has no reserved copy form.
    auto any = [](std::size_t, int) { return true; };
    for (std::size_t i = 0; i < data.size();) {
        MatchFinder::Match m = finder.FindAndInsert(i, any);
        if (m.length == 0) {
            tokens.push_back({0, At(data, i)});
            ++i;
            continue;
        }
        tokens.push_back({m.length, static_cast<std::uint32_t>(m.distance - 1)});
        for (int k = 1; k < m.length; ++k)
            finder.Insert(i + static_cast<std::size_t>(k));
        i += static_cast<std::size_t>(m.length);
    }

    // Each tree covers its whole alphabet, even where a symbol never occurs; the literal counts
    // are always gathered but only used with the literal tree.
    std::vector<std::uint64_t> literalFreq(256, 0), lengthFreq(64, 0), distanceFreq(64, 0);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            ++literalFreq[t.value];
        } else {
            ++lengthFreq[static_cast<std::size_t>(std::min(t.length - minMatch, 63))];
            ++distanceFreq[t.value >> lowBits];
        }
    }
    CodeSet literals = MakeCodes(CodeLengths(literalFreq));
    CodeSet lengths = MakeCodes(CodeLengths(lengthFreq));
    CodeSet distances = MakeCodes(CodeLengths(distanceFreq));

    std::string out;
    // The tree descriptions are whole bytes written before the bit stream, with the literal tree
    // first when it is present.
    if (options.literalTree) PutTreeDescription(out, literals.lengths);
    PutTreeDescription(out, lengths.lengths);
    PutTreeDescription(out, distances.lengths);

    BitWriter bits;
    auto put = [&](const CodeSet& set, std::uint32_t symbol) { bits.Code(set.codes[symbol], set.lengths[symbol]); };
    for (const Token& t : tokens) {
        if (t.length == 0) {
            // A 1 bit starts a literal, coded through the literal tree or as 8 plain bits. A 0 bit
            // starts a copy: the distance's low bits, the distance code, the length code and, at
            // symbol 63, an extra byte.
            bits.Put(1, 1);
            if (options.literalTree)
                put(literals, t.value);
            else
                bits.Put(t.value, 8);
            continue;
        }
        bits.Put(0, 1);
        bits.Put(t.value & ((1u << lowBits) - 1), lowBits);
        put(distances, t.value >> lowBits);
        int extra = t.length - minMatch;
        if (extra >= 63) {
            put(lengths, 63);
            bits.Put(static_cast<std::uint32_t>(extra - 63), 8);
        } else {
            put(lengths, static_cast<std::uint32_t>(extra));
        }
    }
    return out + bits.Str();
}

// ---------------------------------------------------------------- container

std::string WriteZip(const std::vector<EntrySpec>& entries, std::uint32_t seed) {
    // Seed 0 draws a seed from random_device, so only a non-zero seed repeats an archive.
    std::mt19937 random(seed != 0 ? seed : std::random_device{}());
    std::vector<zipbuilder::ZipEntrySpec> records;
    for (const EntrySpec& e : entries) {
        zipbuilder::ZipEntrySpec record{
            .name = e.name, .data = e.data, .method = e.method, .dosDateTime = e.dosDateTime};
        switch (e.method) {
        case 0: break;
        case 1: record.packed = Shrink(e.data, e.shrink); break;
        case 2:
        case 3:
        case 4:
        // Methods 2 to 5 are Reduce factors 1 to 4.
        case 5: record.packed = Reduce(e.data, e.method - 1); break;
        case 6:
            record.packed = Implode(e.data, e.implode);
            record.flags = ImplodeFlags(e.implode);
            break;
        // Any other method aborts the whole archive with an exception.
        default: throw std::invalid_argument("method not written by this tool");
        }
        // Version 1.0 reads every method here; only encryption needs 2.0.
        record.versionNeeded = e.password.empty() ? 10 : 20;
        if (!e.password.empty()) {
            record.password = e.password;
            // The filler is replaced rather than added to, so it holds exactly 11 bytes, drawn in
            // entry order from the one generator.
            record.encryptionFiller.clear();
            for (int i = 0; i < 11; ++i)
                record.encryptionFiller += static_cast<char>(random() & 0xFF);
        }
        records.push_back(std::move(record));
    }
    return zipbuilder::BuildZip(records).bytes;
}

} // namespace mx::legacyzip
