/*
 * Builds malformed and adversarial ZIP archives for the extraction component and checks what it
 * does with them. Small greedy compressors make real streams of several methods: a hash-chain LZ77
 * tokeniser feeds fixed deflate, reduce and implode writers, and an LZW writer handles shrink.
 * Byte surgery on archives from BuildZip then moves directory offsets, sizes and counts. Each case
 * group appends HostileCase rows holding an archive builder, run options, an expected journal and
 * the files expected inside the target. RunHostileArchive extracts one archive in a scratch
 * ZipRun, normalises the archive path in the journal and collects every file written inside or
 * outside the target, and JournalMatches compares journals using '...' and ' *' wildcards.
 */
#include "tests/support/HostileArchives.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/UnZIP.h"
#include "tests/support/LegacySamples.h"
#include "tests/support/ZipRun.h"
#include "tools/legacyzip/BitWriter.h"
#include "tools/zipbuilder/ZipBuilder.h"

namespace mx::test {

namespace {

namespace fs = std::filesystem;
using Journal = std::vector<std::string>;
using legacyzip::BitWriter;
using zipbuilder::BuildZip;
using zipbuilder::BuiltZip;
using zipbuilder::PutLe16;
using zipbuilder::PutLe32;
using zipbuilder::SignatureBytes;
using zipbuilder::ZipEntrySpec;

// --- small compressors, enough to make realistic streams of every method ---

// Greedy LZ77 over hash chains of three-byte prefixes.
class MatchFinder {
public:
    // head_ has one slot per 15-bit hash holding the newest position with that hash, or -1 for
    // none; prev_ links each position to the previous one with the same hash, so a chain runs from
    // nearest to farthest. data is held by reference and must outlive the finder.
    MatchFinder(const std::string& data, std::size_t window, std::size_t maxLength)
        : data_(data), window_(window), maxLength_(maxLength), head_(1 << 15, -1), prev_(data.size(), -1) {}

    // Longest earlier match at pos, length 0 when there is none of 3 bytes.
    std::pair<std::size_t, std::size_t> Find(std::size_t pos) const {
        std::size_t bestLength = 0, bestDistance = 0;
        // Fewer than 3 bytes left can neither be hashed nor matched.
        if (pos + 3 > data_.size()) return {0, 0};
        const auto* d = reinterpret_cast<const unsigned char*>(data_.data());
        // limit caps a match at maxLength and at the bytes left. A candidate may run on into the
        // bytes at pos itself, as an overlapping copy does when decoding, and reads stay inside
        // data because length stays below limit.
        const std::size_t limit = std::min(maxLength_, data_.size() - pos);
        int candidate = head_[Hash(pos)];
        // At most 32 candidates are tried. Because the chain goes from nearest to farthest, the
        // first candidate beyond the window ends the search.
        for (int tries = 0; candidate >= 0 && tries < 32; ++tries, candidate = prev_[candidate]) {
            const auto from = static_cast<std::size_t>(candidate);
            if (pos - from > window_) break;
            std::size_t length = 0;
            while (length < limit && d[from + length] == d[pos + length])
                ++length;
            if (length > bestLength) {
                bestLength = length;
                bestDistance = pos - from;
                // A match of the full limit cannot be beaten, so the search stops there.
                if (length == limit) break;
            }
        }
        // Candidates come from the hash alone, so two positions whose hashes are equal but which
        // agree for only 2 bytes leave bestLength at 2, and that is returned as no match.
        return {bestLength >= 3 ? bestLength : 0, bestDistance};
    }
    // Every position must be inserted in order, matched ones included; otherwise later Find calls
    // miss those positions as candidates.
    void Insert(std::size_t pos) {
        if (pos + 3 > data_.size()) return;
        std::size_t h = Hash(pos);
        prev_[pos] = head_[h];
        head_[h] = static_cast<int>(pos);
    }

private:
    // Mixes the three bytes at pos into 15 bits. Different prefixes can share a hash, which is why
    // Find compares bytes instead of trusting the hash.
    std::size_t Hash(std::size_t pos) const {
        auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(data_[pos + i]); };
        return ((b(0) << 10) ^ (b(1) << 5) ^ b(2)) & 0x7FFF;
    }
    const std::string& data_;
    std::size_t window_, maxLength_;
    std::vector<int> head_, prev_;
};

// Walks data, handing each position a literal or the longest match allowed.
template <typename OnLiteral, typename OnMatch>
void Tokenise(const std::string& data, std::size_t window, std::size_t minLength, std::size_t maxLength,
              OnLiteral literal, OnMatch match) {
    // A match shorter than minLength is replaced by one literal and the walk moves on a byte. Only
    // positions already passed are in the finder, so every distance points back into output
    // already produced.
    MatchFinder finder(data, window, maxLength);
    for (std::size_t pos = 0; pos < data.size();) {
        auto [length, distance] = finder.Find(pos);
        if (length >= minLength) {
            match(length, distance);
            for (std::size_t i = 0; i < length; ++i)
                finder.Insert(pos + i);
            pos += length;
        } else {
            literal(static_cast<std::uint8_t>(data[pos]));
            finder.Insert(pos++);
        }
    }
}

} // namespace

// Encodes data as one final deflate block with the fixed Huffman codes. kLengthBase and
// kLengthExtra give the first length and the extra-bit count of length symbols 257 to 285, and
// kDistanceBase gives the first distance of distance codes 0 to 29, whose extra-bit counts are
// computed below.
std::string DeflateFixed(const std::string& data) {
    static constexpr std::array<int, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr std::array<int, 30> kDistanceBase{1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    BitWriter bits;
    // Maps a literal/length symbol to its fixed code: 8 bits from 0x30 for 0–143, 9 bits from
    // 0x190 for 144–255, 7 bits from 0 for 256–279, and 8 bits from 0xC0 for 280–287. Huffman
    // codes go through Code, while header and extra bits go through Put.
    auto symbol = [&](int s) {
        if (s < 144)
            bits.Code(0x30u + s, 8);
        else if (s < 256)
            bits.Code(0x190u + (s - 144), 9);
        else if (s < 280)
            bits.Code(static_cast<std::uint32_t>(s - 256), 7);
        else
            bits.Code(0xC0u + (s - 280), 8);
    };
    // Block header: the final-block bit 1, then block type 1 (fixed codes) in two bits.
    bits.Put(1, 1).Put(1, 2);
    // A window of 32768 and lengths of 3 to 258 are the limits deflate allows.
    Tokenise(
        data, 32768, 3, 258, [&](std::uint8_t c) { symbol(c); },
        [&](std::size_t length, std::size_t distance) {
            // Takes the last base not above the length. Example: length 12 stops at index 8 (base
            // 11), giving symbol 265 with one extra bit of value 1, and length 258 takes index 28
            // with no extra bits.
            int l = 28;
            while (kLengthBase[l] > static_cast<int>(length))
                --l;
            symbol(257 + l);
            bits.Put(static_cast<std::uint32_t>(static_cast<int>(length) - kLengthBase[l]), kLengthExtra[l]);
            // The same search for the distance. Example: distance 100 stops at code 13 (base 97),
            // whose extra-bit count 13/2 - 1 = 5 carries the value 3; codes 0 to 3 have no extra
            // bits.
            int d = 29;
            while (kDistanceBase[d] > static_cast<int>(distance))
                --d;
            bits.Code(static_cast<std::uint32_t>(d), 5);
            bits.Put(static_cast<std::uint32_t>(static_cast<int>(distance) - kDistanceBase[d]), d < 4 ? 0 : d / 2 - 1);
        });
    // Symbol 256 ends the block, so empty data packs to the header and this symbol alone.
    symbol(256);
    return bits.Str();
}

namespace {

// One final stored block (up to 65535 bytes): what a compressor does with data
// that does not shrink.
std::string DeflateStoredBlock(const std::string& data) {
    // The three header bits of a final stored block, padded by Str to one byte; LEN is then
    // written at offset 1 and its complement NLEN at offset 3, over the four zero bytes that
    // follow.
    std::string out = BitWriter().Put(1, 1).Put(0, 2).Str();
    auto length = static_cast<std::uint16_t>(data.size());
    out += std::string(4, '\0');
    PutLe16(out, 1, length);
    PutLe16(out, 3, static_cast<std::uint16_t>(~length));
    return out + data;
}

// LZW as method 1 reads it: codes from 257 on, widened by 256,1 just before a
// code needs the extra bit. The table never fills for the sizes used here.
std::string Shrink(const std::string& data) {
    // table maps a prefix code and the next byte to the code for both together. Codes 0–255 are
    // the bytes themselves, 256 is the control code, and new codes start at 257.
    BitWriter bits;
    std::map<std::pair<int, std::uint8_t>, int> table;
    int width = 9;
    int next = 257;
    // Before a code that needs one more bit, sends 256 and then 1 at the current width, and
    // widens. Example: the first code of 512 at width 9 sends 256 and 1 in 9 bits each, then 512
    // in 10 bits.
    auto emit = [&](int code) {
        while (code >= (1 << width)) {
            bits.Put(256, width).Put(1, width);
            ++width;
        }
        bits.Put(static_cast<std::uint32_t>(code), width);
    };
    // Empty input has no first byte to start a prefix, so it packs to nothing.
    if (data.empty()) return {};
    int w = static_cast<std::uint8_t>(data[0]);
    for (std::size_t i = 1; i < data.size(); ++i) {
        auto c = static_cast<std::uint8_t>(data[i]);
        // The LZW step: while the pair is known, the prefix grows; otherwise the prefix is sent,
        // the pair becomes the next code, and c starts a new prefix.
        auto found = table.find({w, c});
        if (found != table.end()) {
            w = found->second;
            continue;
        }
        emit(w);
        // No codes are added past 8192, the 13-bit limit; after that only the codes already
        // defined are used.
        if (next < 8192) table[{w, c}] = next++;
        w = c;
    }
    // The prefix still held at the end has not been sent yet, so it goes out last.
    emit(w);
    return bits.Str();
}

// Method 5 (factor 4) with every follower set empty, so each byte of the DLE
// layer is 8 plain bits; repeats become DLE copies of 4 to 273 bytes.
std::string Reduce4(const std::string& data) {
    // Reduce streams begin with a follower-set length for every byte value, from 255 down to 0;
    // six zero bits each leave every set empty.
    BitWriter bits;
    for (int value = 255; value >= 0; --value)
        bits.Put(0, 6);
    // Minimum length 4 keeps the low four bits of the byte after 144 at 1 or more, so that byte is
    // never 0, which would read as an escaped literal. The maximum 273 is 3 + 15 + 255, and the
    // window of 4096 lets distance-1 fit in 12 bits.
    Tokenise(
        data, 4096, 4, 273,
        [&](std::uint8_t c) {
            // Byte 144 is the marker, so a literal 144 is followed by 0 to show it is plain.
            bits.Byte(c);
            if (c == 144) bits.Byte(0);
        },
        [&](std::size_t length, std::size_t distance) {
            // A match is 144; then a byte holding the high four bits of distance-1 above length-3
            // clamped to 15; then an extra length byte if the clamp reached 15; then the low byte
            // of distance-1. Example: length 20 at distance 300 gives extra 17 and d 299, written
            // as 144, 0x1F, 2, 43.
            const auto extra = static_cast<std::uint32_t>(length - 3);
            const auto d = static_cast<std::uint32_t>(distance - 1);
            bits.Byte(144).Byte(static_cast<std::uint8_t>((d >> 8) << 4 | std::min(extra, 15u)));
            if (extra >= 15) bits.Byte(static_cast<std::uint8_t>(extra - 15));
            bits.Byte(static_cast<std::uint8_t>(d & 0xFF));
        });
    return bits.Str();
}

// 64 codes of 6 bits: symbol s gets the code 63 - s.
const std::string kTree64 = "\x03\xF5\xF5\xF5\xF5";
// 256 codes of 8 bits: symbol s gets the code 255 - s.
const std::string kTree256 = "\x0F" + std::string(16, '\xF7');

// Method 6, 4 KB dictionary and two trees (flags 0): literals are 8 plain bits.
std::string Implode4K2T(const std::string& data) {
    // Writes the length tree and then the distance tree. With no literal tree in the stream, a
    // literal is a 1 bit followed by the plain byte.
    BitWriter bits;
    bits.Bytes(kTree64).Bytes(kTree64);
    // Lengths run from 3 to 320, that is 2 + 63 + an 8-bit excess of up to 255. The window is
    // 4096, so distance-1 splits into 6 low raw bits and a 6-bit high part.
    Tokenise(
        data, 4096, 3, 320, [&](std::uint8_t c) { bits.Put(1, 1).Byte(c); },
        [&](std::size_t length, std::size_t distance) {
            // A match is a 0 bit, the low 6 bits of distance-1 raw, and the high part as a
            // distance-tree code. Then length-2 follows as its own code when below 63, or as code
            // 0 (symbol 63) plus a byte of the excess. Example: length 100 at distance 100 sends
            // 35 and code 62, then code 0 and byte 35.
            const auto d = static_cast<std::uint32_t>(distance - 1);
            const auto extra = static_cast<std::uint32_t>(length - 2);
            bits.Put(0, 1).Put(d & 63, 6).Code(63 - (d >> 6), 6);
            if (extra >= 63)
                bits.Code(0, 6).Put(extra - 63, 8);
            else
                bits.Code(63 - extra, 6);
        });
    return bits.Str();
}

// --- raw archive surgery ---

std::size_t EndRecordAt(const std::string& zip) {
    // Scans backwards from the last place a whole 22-byte record fits, so the record nearest the
    // end of the file wins; returns npos when no signature is found.
    for (std::size_t i = zip.size() >= 22 ? zip.size() - 22 : 0;; --i) {
        if (zip.compare(i, 4, SignatureBytes(archive::kEndRecordSignature)) == 0) return i;
        if (i == 0) break;
    }
    return std::string::npos;
}

// Little-endian read: the most significant byte is shifted in first. at must leave 4 bytes.
std::uint32_t GetLe32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}
std::uint16_t GetLe16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

// Where each central header of a well-formed archive starts.
std::vector<std::size_t> CentralHeaders(const std::string& zip) {
    std::vector<std::size_t> at;
    // Starts at the directory offset stored at 16 in the end record and steps header by header: 46
    // fixed bytes plus the name, extra and comment lengths at 28, 30 and 32. The walk stops at a
    // missing signature or when a header would reach the end record, and it needs the end record
    // to be present.
    std::size_t end = EndRecordAt(zip);
    for (std::size_t p = GetLe32(zip, end + 16);
         p + 46 <= end && zip.compare(p, 4, SignatureBytes(archive::kCentralHeaderSignature)) == 0;) {
        at.push_back(p);
        p += 46u + GetLe16(zip, p + 28) + GetLe16(zip, p + 30) + GetLe16(zip, p + 32);
    }
    return at;
}

// The archive with its only central header repeated: every copy names the same
// local header.
std::string RepeatCentralHeader(const std::string& zip, std::size_t times) {
    // Everything from the directory offset up to the end record is taken as the one header, so the
    // input must hold a single entry.
    const std::size_t end = EndRecordAt(zip);
    const std::size_t dir = GetLe32(zip, end + 16);
    const std::string header = zip.substr(dir, end - dir);
    std::string out = zip.substr(0, dir);
    out.reserve(dir + header.size() * times + 22);
    for (std::size_t i = 0; i < times; ++i)
        out += header;
    std::string record = zip.substr(end, 22);
    // Both entry counts (this disk's and the total) are clamped to 0xFFFF, the most 16 bits hold.
    // The directory size at 12 is the true byte count of all the copies, and the offset at 16
    // stays right because nothing before the directory moves.
    PutLe16(record, 8, static_cast<std::uint16_t>(std::min<std::size_t>(times, 0xFFFF)));
    PutLe16(record, 10, static_cast<std::uint16_t>(std::min<std::size_t>(times, 0xFFFF)));
    PutLe32(record, 12, static_cast<std::uint32_t>(header.size() * times));
    return out + record;
}

// A bare 22-byte end record: the counts, directory size and comment length are 0, and only the
// directory offset is set.
std::string EndRecord(std::uint32_t directoryOffset) {
    std::string record = SignatureBytes(archive::kEndRecordSignature) + std::string(18, '\0');
    PutLe32(record, 16, directoryOffset);
    return record;
}

using mx::zipbuilder::Stored;

ZipEntrySpec Packed(const std::string& name, const std::string& data, std::uint16_t method, const std::string& packed,
                    std::uint16_t flags = 0) {
    return {.name = name, .data = data, .method = method, .packed = packed, .flags = flags};
}

// Names in journals and collected files use backslashes, so expected names are converted with
// this.
std::string Windows(std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// A name of exactly length bytes: folders of 49 characters and a file part.
std::string LongName(std::size_t length) {
    std::string name;
    // Each folder adds 50 bytes and is added while 60 more would still fall short of length, so
    // the file part ends up 11 to 60 bytes long and the padding count cannot go negative for
    // lengths of 4 or more. Example: 255 gives four folders (200 bytes), then 'file' and 51 'f's.
    while (name.size() + 60 < length)
        name += std::string(49, static_cast<char>('a' + name.size() % 26)) + "/";
    name += "file";
    name += std::string(length - name.size(), 'f');
    return name;
}

// Zero-pads to three digits so that names sort by method. Larger numbers such as 32768 print in
// full within the 8-byte buffer.
std::string Padded3(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", v);
    return text;
}

// --- the cases ---

void DirectoryCases(std::vector<HostileCase>& cases) {
    // Every row changes only the directory offset at 16 in the end record of the same two-entry
    // archive.
    const BuiltZip two = BuildZip({Stored("a.txt", "alpha"), Stored("b.txt", "beta")});
    const std::size_t end = EndRecordAt(two.bytes);
    const std::size_t second = CentralHeaders(two.bytes)[1];
    struct Row {
        const char* id;
        const char* what;
        std::uint32_t offset;
        Journal journal;
    };
    // A directory not where the end record says holds fewer entries than it
    // counts: that is reported, never passed over as an archive with nothing.
    const Journal nothing{"activate", "error 26601 hostile.zip", "deactivate"};
    // Only 0xFFFFFFFF is expected to extract both entries. Skipping the first header still yields
    // b.txt after the error, numbered 1, and every other wrong offset gives the error alone.
    const Row rows[] = {
        {"dir-offset-past-end", "directory offset 1000 bytes past the end of the file",
         static_cast<std::uint32_t>(two.bytes.size() + 1000), nothing},
        // Full with no Zip64 record to hold it, as Info-ZIP leaves a stream: the
        // directory is found by its size, just before the end record.
        {"dir-offset-ffffffff",
         "directory offset 0xFFFFFFFF",
         0xFFFFFFFFu,
         {"activate", "begin a.txt 1", "end a.txt pass", "begin b.txt 2", "end b.txt pass", "deactivate"}},
        {"dir-offset-at-end-record", "directory offset names the end record itself", static_cast<std::uint32_t>(end),
         nothing},
        {"dir-offset-at-local-header", "directory offset 0, a local header", 0, nothing},
        {"dir-offset-mid-header", "directory offset 5 bytes into the first central header", two.centralOffset + 5,
         nothing},
        {"dir-offset-second-header",
         "directory offset skips the first central header",
         static_cast<std::uint32_t>(second),
         {"activate", "error 26601 hostile.zip", "begin b.txt 1", "end b.txt pass", "deactivate"}},
    };
    for (const Row& row : rows) {
        std::string bytes = two.bytes;
        PutLe32(bytes, end + 16, row.offset);
        cases.push_back({row.id, row.what, [bytes](const std::string&) { return bytes; }, {}, row.journal, {}});
    }

    // Local headers that are not there, one broken entry per way, then a good one.
    std::vector<ZipEntrySpec> entries;
    // Six stored entries get their local header offsets (at 42 in the central header) patched to:
    // the end of the file; 10 bytes before it, so a header would cross it; the directory;
    // 0x7FFFFFFF; 0x80000000; and 0xFFFFFFFF. Each expects its own error, and ok.txt, left alone,
    // still extracts.
    for (int i = 0; i < 6; ++i)
        entries.push_back(Stored("p" + std::to_string(i) + ".txt", "x"));
    entries.push_back(Stored("ok.txt", "fine"));
    const BuiltZip built = BuildZip(entries);
    std::string bytes = built.bytes;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t offsets[] = {size, size - 10, built.centralOffset, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    const auto headers = CentralHeaders(bytes);
    for (int i = 0; i < 6; ++i)
        PutLe32(bytes, headers[static_cast<std::size_t>(i)] + 42, offsets[i]);
    Journal journal{"activate"};
    for (int i = 0; i < 6; ++i)
        journal.push_back("error 25248 p" + std::to_string(i) + ".txt");
    journal.insert(journal.end(), {"begin ok.txt 1", "end ok.txt pass", "deactivate"});
    cases.push_back({"local-offsets-nowhere",
                     "local header offsets at the end, straddling it, into the directory, 0x7FFFFFFF, 0x80000000 "
                     "and 0xFFFFFFFF",
                     [bytes](const std::string&) { return bytes; },
                     {},
                     journal,
                     {{"ok.txt", "fine"}}});
}

void OverlapCases(std::vector<HostileCase>& cases) {
    {
        // All three central headers point at the first local header, so the same bytes are offered
        // three times under one name; the first is expected to pass and the run to end at the
        // second.
        BuiltZip built =
            BuildZip({Stored("same.txt", "shared"), Stored("same.txt", "shared"), Stored("same.txt", "shared")});
        for (std::size_t header : CentralHeaders(built.bytes))
            PutLe32(built.bytes, header + 42, built.localOffsets[0]);
        cases.push_back({"overlap-shared-local-header",
                         "three central entries name one local header: refused at the second",
                         [bytes = built.bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin same.txt 1", "end same.txt pass", "error 26606 same.txt", "deactivate"},
                         {{"same.txt", "shared"}}});
    }
    {
        BuiltZip built = BuildZip({Stored("a.txt", "alpha"), Stored("b.txt", "beta")});
        // a.txt's data starts after the 30-byte local header and its 5-byte name. Its packed size
        // is set in both the central (20) and the local (18) field to run up to the directory,
        // across b.txt's header and data.
        const std::size_t dataStart = built.localOffsets[0] + 30 + 5;
        const auto packed = static_cast<std::uint32_t>(built.centralOffset - dataStart);
        PutLe32(built.bytes, CentralHeaders(built.bytes)[0] + 20, packed);
        PutLe32(built.bytes, built.localOffsets[0] + 18, packed);
        // a.txt declares 5 bytes: those are written, and they are its own.
        cases.push_back(
            {"overlap-data-into-next-entry",
             "an entry's packed size runs over the next entry: the next is refused",
             [bytes = built.bytes](const std::string&) { return bytes; },
             {},
             {"activate", "begin a.txt 1", "error 26603 a.txt", "end a.txt pass", "error 26606 b.txt", "deactivate"},
             {{"a.txt", "alpha"}}});
    }
    {
        // The classic amplifier: one small deflated entry, many directory entries.
        const std::string zeros(65536, '\0');
        // Written once; the second name of the same data ends the run.
        Journal journal{"activate", "begin z.bin 1", "end z.bin pass", "error 26606 z.bin", "deactivate"};
        cases.push_back({"overlap-amplifier",
                         "200 central entries name one deflated 64 KB entry (archive of 10 KB)",
                         [zeros](const std::string&) {
                             // Built only when run, so the 64 KB of zeros is compressed only for
                             // cases that are used; all 200 header copies name the one deflated
                             // entry.
                             return RepeatCentralHeader(
                                 BuildZip({Packed("z.bin", zeros, 8, DeflateFixed(zeros))}).bytes, 200);
                         },
                         {},
                         journal,
                         {{"z.bin", zeros}}});
    }
}

void SizeCases(std::vector<HostileCase>& cases) {
    {
        // h.txt's packed and unpacked sizes become 0x7FFFFFFF in the central header (20, 24) and
        // in the local header (18, 22), which is at 0 because h.txt is first. The expected file is
        // every byte from h.txt's data, 30 + 5 in, to the end of the archive.
        BuiltZip built = BuildZip({Stored("h.txt", "0123456789"), Stored("ok.txt", "fine")});
        const std::size_t header = CentralHeaders(built.bytes)[0];
        for (std::size_t at : {header + 20, header + 24, std::size_t{18}, std::size_t{22}})
            PutLe32(built.bytes, at, 0x7FFFFFFFu);
        cases.push_back({"size-stored-2gb",
                         "stored entry claims 2 GB packed and unpacked: its data would take in the next entry's",
                         [bytes = built.bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin h.txt 1", "end h.txt fail", "error 26606 ok.txt", "deactivate"},
                         {{"h.txt", built.bytes.substr(30 + 5)}}});
    }
    {
        BuiltZip built =
            BuildZip({Stored("m1.txt", "minus one"), Stored("min.txt", "most negative"), Stored("ok.txt", "fine")});
        const auto headers = CentralHeaders(built.bytes);
        // Only packed sizes change. m1.txt is expected to leave an empty file and fail, and
        // min.txt then ends the run with an error.
        PutLe32(built.bytes, headers[0] + 20, 0xFFFFFFFFu);
        PutLe32(built.bytes, headers[1] + 20, 0x80000000u);
        cases.push_back({"size-packed-negative",
                         "packed sizes 0xFFFFFFFF and 0x80000000: the first would take in the others' data",
                         [bytes = built.bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin m1.txt 1", "end m1.txt fail", "error 26606 min.txt", "deactivate"},
                         {{"m1.txt", ""}}});
    }
    {
        // Every method that reads its own length from the entry, told 2 GB or a
        // negative size: output may not follow the lie past the data.
        const std::string text = SampleText(3000, 21);
        std::vector<ZipEntrySpec> entries = {
            Packed("r.bin", text, 5, Reduce4(text)),  Packed("i.bin", text, 6, Implode4K2T(text)),
            Packed("s.bin", text, 1, Shrink(text)),   Packed("d.bin", text, 8, DeflateFixed(text)),
            Packed("rn.bin", text, 5, Reduce4(text)), Packed("in.bin", text, 6, Implode4K2T(text)),
        };
        BuiltZip built = BuildZip(entries);
        const auto headers = CentralHeaders(built.bytes);
        // The first four entries get 0x7FFFFFFF and the last two 0x80000000 in the central
        // unpacked size at 24, while every stream stays correct for the real 3000 bytes.
        for (std::size_t i = 0; i < headers.size(); ++i)
            PutLe32(built.bytes, headers[i] + 24, i < 4 ? 0x7FFFFFFFu : 0x80000000u);
        Journal journal{"activate"};
        for (std::size_t i = 0; i < entries.size(); ++i)
            journal.insert(journal.end(), {"begin " + entries[i].name + " " + std::to_string(i + 1), "...",
                                           "end " + entries[i].name + " *"});
        journal.push_back("deactivate");
        cases.push_back({"size-unpacked-lies",
                         "unpacked sizes 0x7FFFFFFF and 0x80000000 on every method",
                         [bytes = built.bytes](const std::string&) { return bytes; },
                         {},
                         journal,
                         {{"rn.bin", ""}, {"in.bin", ""}}});
        // Every entry stops with its data, whatever size it was given; those
        // told 0x80000000 write nothing where it wraps below 0.
        cases.back().maxWritten = 4 * (text.size() + 400);
        // The same allowance per entry for all six entries, a looser bound than maxWritten.
        cases.back().maxWritten64 = entries.size() * (text.size() + 400);
    }
    {
        // Packed sizes whose sum wraps the run's 32-bit total.
        const std::string text = SampleText(2000, 22);
        BuiltZip built = BuildZip({Packed("d.bin", text, 8, DeflateFixed(text)), Stored("big.txt", "tiny")});
        const std::size_t header = CentralHeaders(built.bytes)[1];
        // big.txt is second, and its central packed size of 0x7FFFFFF0 added to d.bin's packed
        // size passes 0x7FFFFFFF, so a signed 32-bit running total would wrap.
        PutLe32(built.bytes, header + 20, 0x7FFFFFF0u);
        // big.txt writes the 4 bytes it declares, which pass their CRC, and fails.
        cases.push_back({"size-total-wraps",
                         "packed sizes that add up past 2 GB",
                         [bytes = built.bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin d.bin 1", "end d.bin pass", "begin big.txt 2", "error 26603 big.txt",
                          "end big.txt pass", "deactivate"},
                         {{"d.bin", text}, {"big.txt", "tiny"}}});
    }
}

// Size lies: the directory declares 1,000 bytes and the deflated data makes
// 4 MB under a CRC of all 4 MB, so only the size gives it away. The archive is
// made when a run asks for it, its stream once: compressing takes a moment.
enum class SizeLieForm { Classic, Zip64, DataDescriptor };
// The unpacked size written into the directory; the real entry is 4 MiB.
constexpr std::uint32_t kSizeLieDeclared = 1000;

const std::string& SizeLieText() {
    static const std::string text = SampleText(1500, 23);
    return text;
}

std::string SizeLieArchive(SizeLieForm form) {
    // Both statics are made on first use and shared by the three forms. The data repeats
    // SizeLieText every 1500 bytes, so its first 1000 bytes equal the first 1000 of SizeLieText,
    // which is what the expected file holds.
    static const std::string data = [] {
        std::string d;
        while (d.size() < (4u << 20))
            d += SizeLieText();
        d.resize(4u << 20);
        return d;
    }();
    static const std::string packed = DeflateFixed(data);
    ZipEntrySpec lie = Packed("lie.bin", data, 8, packed);
    // The descriptor form only sets the spec's flag. The Zip64 form needs version 45 and adds a
    // 0x0001 extra field of 16 bytes holding the real unpacked size and then the packed size as
    // 64-bit values.
    lie.dataDescriptor = form == SizeLieForm::DataDescriptor;
    if (form == SizeLieForm::Zip64) {
        lie.versionNeeded = 45;
        lie.extra = zipbuilder::Le16(0x0001) + zipbuilder::Le16(16) + zipbuilder::Le64(data.size()) +
                    zipbuilder::Le64(packed.size());
    }
    BuiltZip built = BuildZip({lie, Stored("ok.txt", "fine")});
    const std::size_t header = CentralHeaders(built.bytes)[0];
    if (form == SizeLieForm::Zip64) {
        // All four classic size fields become 0xFFFFFFFF so that the Zip64 values are the ones
        // read; lie.bin is first, so its local fields sit at 18 and 22. The lie then goes into the
        // field's first value at 46 + name + 4, just past the field's id and size.
        for (std::size_t at : {header + 20, header + 24, std::size_t{18}, std::size_t{22}})
            PutLe32(built.bytes, at, 0xFFFFFFFFu);
        // The field's first value is the unpacked size; its high half is 0 already.
        PutLe32(built.bytes, header + 46 + lie.name.size() + 4, kSizeLieDeclared);
    } else {
        // The classic and descriptor forms lie only in the central unpacked size at 24.
        PutLe32(built.bytes, header + 24, kSizeLieDeclared);
    }
    return built.bytes;
}

void SizeLieCases(std::vector<HostileCase>& cases) {
    struct Row {
        const char* id;
        const char* what;
        SizeLieForm form;
    };
    const Row rows[] = {
        {"size-lie-deflated", "a deflated entry declares 1,000 bytes and inflates to 4 MB", SizeLieForm::Classic},
        {"size-lie-deflated-zip64", "the same lie in the Zip64 field, the classic sizes full", SizeLieForm::Zip64},
        {"size-lie-deflated-descriptor", "the same lie with a data descriptor (flag bit 3)",
         SizeLieForm::DataDescriptor},
    };
    for (const Row& row : rows) {
        // Each form expects lie.bin to stop at the declared 1000 bytes with an error and a failed
        // verdict, and the run to go on to ok.txt.
        cases.push_back({row.id,
                         row.what,
                         [form = row.form](const std::string&) { return SizeLieArchive(form); },
                         {},
                         {"activate", "begin lie.bin 1", "error 26603 lie.bin", "end lie.bin fail", "begin ok.txt 2",
                          "end ok.txt pass", "deactivate"},
                         {{"lie.bin", SizeLieText().substr(0, kSizeLieDeclared)}, {"ok.txt", "fine"}}});
        // The declared bytes and the next entry's, nothing of the rest.
        cases.back().maxWritten = kSizeLieDeclared + 4;
    }
}

void NameCases(std::vector<HostileCase>& cases) {
    // 65535 is the most the 16-bit name length field holds. The long entry's verdict is left open,
    // and only after.txt is expected among the files.
    for (std::size_t length : {255u, 256u, 65535u}) {
        const std::string name = LongName(length);
        const std::string shown = Windows(name);
        cases.push_back({"name-" + std::to_string(length),
                         "a stored name of " + std::to_string(length) + " bytes",
                         [name](const std::string&) {
                             return BuildZip({Stored(name, "long"), Stored("after.txt", "after")}).bytes;
                         },
                         {},
                         {"activate", "begin " + shown + " 1", "end " + shown + " *", "begin after.txt 2",
                          "end after.txt pass", "deactivate"},
                         {{"after.txt", "after"}}});
    }
    {
        // The deepest a name can go: 32767 folders of one letter.
        std::string name;
        // 'a/' is added while two more bytes still fit below 65535, which stops at 65534; the
        // final 'f' makes 65535.
        while (name.size() + 2 < 65535)
            name += "a/";
        name += "f";
        const std::string shown = Windows(name);
        cases.push_back({"name-65535-deep",
                         "a stored name of 65535 bytes, 32767 folders deep",
                         [name](const std::string&) {
                             return BuildZip({Stored(name, "deep"), Stored("after.txt", "after")}).bytes;
                         },
                         {},
                         {"activate", "begin " + shown + " 1", "end " + shown + " *", "begin after.txt 2",
                          "end after.txt pass", "deactivate"},
                         {{"after.txt", "after"}}});
    }
    // Names aimed at the surrounding folder in every way a name can: climbing
    // out, absolute with and without a drive, the long-path prefix, and a local
    // name that differs from the central one.
    cases.push_back({"names-aimed-outside",
                     "names that climb out of the target or name absolute places",
                     [](const std::string& around) {
                         // around is the scratch folder's path as given to the builder. noDrive
                         // keeps it from the first backslash on, so it is absolute without a
                         // drive, and up12 climbs twelve levels before naming the folder again
                         // without its leading backslash.
                         const std::string noDrive = around.substr(around.find('\\'));
                         std::string up12;
                         for (int i = 0; i < 12; ++i)
                             up12 += "../";
                         ZipEntrySpec differs = Stored("safe.txt", "10");
                         // The central directory names safe.txt while the local header names a
                         // path that climbs out; the expected files hold t10.txt and not safe.txt.
                         differs.localName = "../../../../../t10.txt";
                         // Only t1, a\t2, t3 and t10 are expected inside the target, with their
                         // climbing parts gone; anything written elsewhere below the scratch root
                         // is listed by CollectFiles as outside.
                         return BuildZip({Stored("../t1.txt", "1"), Stored("a/../../t2.txt", "2"),
                                          Stored("..\\..\\..\\..\\..\\t3.txt", "3"),
                                          Stored(up12 + noDrive.substr(1) + "t4.txt", "4"),
                                          Stored(around + "t5.txt", "5"), Stored(noDrive + "t6.txt", "6"),
                                          Stored("C:t7.txt", "7"), Stored(". ./. . ./t8.txt", "8"),
                                          Stored("\\\\?\\" + around + "t9.txt", "9"), differs, Stored("..", "11"),
                                          Stored("...\\.\\t12.txt", "12")})
                             .bytes;
                     },
                     {},
                     {"activate", "...", "deactivate"},
                     {{"t1.txt", "1"}, {"a\\t2.txt", "2"}, {"t3.txt", "3"}, {"t10.txt", "10"}}});
}

// Symbolic links stored as zip -y stores them. The component lands files as
// Windows keeps them: a link entry is a file of its target's text, and no
// name below the target can be reached through it.
void LinkCases(std::vector<HostileCase>& cases) {
    // Mode 0120777 is a Unix symbolic link with all permission bits set; the entry's data is the
    // target's text.
    auto link = [](const std::string& name, const std::string& target) {
        return zipbuilder::UnixEntry(name, target, 0120777);
    };
    cases.push_back({"link-out-then-through",
                     "a link entry aimed out of the target, then a file below it",
                     [=](const std::string&) {
                         // The second name passes through the first. The expected files hold only
                         // up, with its target as text, and evil.txt's lines are left open.
                         return BuildZip({link("up", "../../../../../.."), Stored("up/evil.txt", "evil")}).bytes;
                     },
                     {},
                     {"activate", "begin up 1", "end up pass", "begin up\\evil.txt 2", "...", "deactivate"},
                     {{"up", "../../../../../.."}}});
    cases.push_back(
        {"link-absolute",
         "a link entry to an absolute path",
         [=](const std::string&) {
             return BuildZip({link("abs", "/etc/passwd"), Stored("after.txt", "a")}).bytes;
         },
         {},
         {"activate", "begin abs 1", "end abs pass", "begin after.txt 2", "end after.txt pass", "deactivate"},
         {{"abs", "/etc/passwd"}, {"after.txt", "a"}}});
}

void CountCases(std::vector<HostileCase>& cases) {
    // The second name of the one local header ends the run, before anyone
    // is asked about it.
    Journal journal{"activate", "begin e.txt 1", "error 26606 e.txt", "deactivate"};
    // 65535 fills the 16-bit count exactly. skipAll declines in OnBegin, yet the second header is
    // still expected to end the run, so the other 65533 are never offered.
    cases.push_back(
        {"entries-65535",
         "65535 central entries of one local header (the first declined in OnBegin)",
         [](const std::string&) { return RepeatCentralHeader(BuildZip({Stored("e.txt", "e")}).bytes, 65535); },
         {.skipAll = true},
         journal,
         {}});
}

void EndRecordCases(std::vector<HostileCase>& cases) {
    {
        // A directory smuggled into a stored entry's data, reached through an end
        // record hidden in the archive comment.
        BuiltZip hidden = BuildZip({Stored("smuggled.txt", "from the hidden directory")});
        // carrier.bin is the outer archive's first entry, so its data starts after a 30-byte local
        // header and its 11-byte name. The hidden archive's local header, at 0 inside carrier,
        // lands there, and its central header's local offset at 42 is moved to match.
        const std::size_t dataStart = 30 + std::string("carrier.bin").size();
        std::string carrier = hidden.bytes.substr(0, EndRecordAt(hidden.bytes));
        PutLe32(carrier, hidden.centralOffset + 42, static_cast<std::uint32_t>(dataStart));
        // The comment is an end record naming the hidden directory's outer position. It comes
        // after the real end record, so a backward search meets it first, and the journal expects
        // only smuggled.txt.
        const std::string comment = EndRecord(static_cast<std::uint32_t>(dataStart + hidden.centralOffset));
        const std::string bytes =
            BuildZip({Stored("carrier.bin", carrier), Stored("visible.txt", "v")}, {.comment = comment}).bytes;
        cases.push_back({"end-record-in-comment",
                         "the comment holds an end record that leads to a smuggled directory",
                         [bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin smuggled.txt 1", "end smuggled.txt pass", "deactivate"},
                         {{"smuggled.txt", "from the hidden directory"}}});
    }
    {
        // The comment's end record, after an 'x', names offset 0xFFFFFFF0. Only activate and
        // deactivate are expected, so a.txt is not extracted and no error is heard.
        const std::string bytes = BuildZip({Stored("a.txt", "a")}, {.comment = "x" + EndRecord(0xFFFFFFF0u)}).bytes;
        cases.push_back({"end-record-in-comment-past-end",
                         "an end record in the comment points past the file",
                         [bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "deactivate"},
                         {}});
    }
    {
        // The search never looks at the last 21 bytes, where no whole record fits.
        const std::string bytes = BuildZip({Stored("a.txt", "a")}, {.comment = "0123456789PK\x05\x06zzzzz"}).bytes;
        cases.push_back({"end-signature-in-last-bytes",
                         "an end signature 9 bytes before the end of the file",
                         [bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin a.txt 1", "end a.txt pass", "deactivate"},
                         {{"a.txt", "a"}}});
    }
}

void EncryptionCases(std::vector<HostileCase>& cases) {
    ZipEntrySpec empty = Stored("e.txt", "");
    empty.flags = 1; // encrypted, yet no 12-byte header follows
    // The same empty entry is run three ways: before next.txt with no password, before next.txt
    // with an owner who is asked and declines (next.txt is then never reached), and alone with
    // three passwords.
    const std::string withNext = BuildZip({empty, Stored("next.txt", "n")}).bytes;
    cases.push_back(
        {"encrypted-empty-stored",
         "encrypted flag on an empty stored entry, no password known",
         [withNext](const std::string&) { return withNext; },
         {},
         {"activate", "begin e.txt 1", "end e.txt fail", "begin next.txt 2", "end next.txt pass", "deactivate"},
         {{"next.txt", "n"}}});
    cases.push_back(
        {"encrypted-empty-stored-asks",
         "the same, with an owner that is asked and declines",
         [withNext](const std::string&) { return withNext; },
         {.askPassword = true},
         {"activate", "begin e.txt 1", "password e.txt []", "error 26522 e.txt", "end e.txt fail", "deactivate"},
         {}});
    const std::string alone = BuildZip({empty}).bytes;
    cases.push_back({"encrypted-empty-stored-last",
                     "the same as the last entry, its header read from the directory, three passwords tried",
                     [alone](const std::string&) { return alone; },
                     {.passwords = {"a", "b", "c"}},
                     {"activate", "begin e.txt 1", "...", "end e.txt *", "deactivate"},
                     {}});
    // Five packed bytes with flag 1: fewer than the 12-byte encryption header, with one password
    // to try.
    ZipEntrySpec shortOne = Packed("s.bin", "whatever", 8, "12345", 1);
    const std::string shortHeader = BuildZip({shortOne, Stored("next.txt", "n")}).bytes;
    cases.push_back(
        {"encrypted-shorter-than-header",
         "encrypted deflated entry of 5 packed bytes",
         [shortHeader](const std::string&) { return shortHeader; },
         {.passwords = {"pw"}},
         {"activate", "begin s.bin 1", "...", "end s.bin fail", "begin next.txt 2", "end next.txt pass", "deactivate"},
         {{"next.txt", "n"}}});
}

// The method numbers the expectations below treat as decodable; 7 is not among them.
bool HasDecoder(int method) {
    return method <= 6 || method == 8 || method == 9 || method == 12 || method == 14 || method == 93 || method == 95;
}

void MethodCases(std::vector<HostileCase>& cases) {
    {
        // No packed data at all: what each method does with none is documented.
        // For the methods we decode an empty output is the right file, so the
        // verdict passes; a method we cannot decode makes no file and fails.
        std::vector<ZipEntrySpec> entries;
        Journal journal{"activate"};
        std::map<std::string, std::string> files;
        // Empty entries m000 to m255. Methods 1, 6, 7 and every method from 8 up expect an error,
        // 25109 when decodable and 25301 otherwise, while 0 and 2 to 5 expect none. Only decodable
        // methods expect an empty file and a pass.
        for (int m = 0; m <= 255; ++m) {
            const std::string name = "m" + Padded3(m);
            entries.push_back(Packed(name, "", static_cast<std::uint16_t>(m), ""));
            const std::string rec = " " + std::to_string(m + 1);
            journal.push_back("begin " + name + rec);
            if (m == 1 || m == 6 || m == 7 || m >= 8)
                journal.push_back(std::string("error ") + (HasDecoder(m) ? "25109 " : "25301 ") + name);
            journal.push_back("end " + name + (HasDecoder(m) ? " pass" : " fail"));
            if (HasDecoder(m)) files[name] = "";
        }
        journal.push_back("deactivate");
        const std::string bytes = BuildZip(entries).bytes;
        cases.push_back({"methods-0-255-empty",
                         "every method number 0 to 255 on an empty entry",
                         [bytes](const std::string&) { return bytes; },
                         {},
                         journal,
                         files});
    }
    {
        std::vector<ZipEntrySpec> entries;
        Journal journal{"activate"};
        std::map<std::string, std::string> files;
        std::vector<int> methods;
        for (int m = 0; m <= 255; ++m)
            methods.push_back(m);
        // 256, 0x8000 and 0xFFFF test method fields wider than a byte; Padded3 prints them in
        // full, as g256, g32768 and g65535.
        methods.insert(methods.end(), {256, 0x8000, 0xFFFF});
        for (std::size_t i = 0; i < methods.size(); ++i) {
            const int m = methods[i];
            const std::string name = "g" + Padded3(m);
            // 64 seeded random bytes serve as both the data and the packed stream, so only method
            // 0 passes. Other decodable methods may report anything before failing, and the rest
            // expect 25301.
            const std::string data = RandomBytes(64, static_cast<std::uint32_t>(m + 100));
            entries.push_back(Packed(name, data, static_cast<std::uint16_t>(m), data));
            journal.push_back("begin " + name + " " + std::to_string(i + 1));
            if (m == 0) {
                journal.push_back("end " + name + " pass");
                files[name] = data;
            } else if (HasDecoder(m)) {
                journal.insert(journal.end(), {"...", "end " + name + " fail"});
            } else {
                journal.insert(journal.end(), {"error 25301 " + name, "end " + name + " fail"});
            }
        }
        journal.push_back("deactivate");
        const std::string bytes = BuildZip(entries).bytes;
        cases.push_back({"methods-all-garbage",
                         "every method number 0 to 255, 256, 0x8000, 0xFFFF on 64 random bytes",
                         [bytes](const std::string&) { return bytes; },
                         {},
                         journal,
                         files});
    }
}

void DecoderCases(std::vector<HostileCase>& cases) {
    {
        // 'X'; 258, not defined yet and not the next free code, so 257 becomes
        // "XX" and 258 is left to be defined by the next step, as its own
        // parent; 'A' does that; 258 then leads round in a circle.
        const std::string packed = BitWriter().Put('X', 9).Put(258, 9).Put('A', 9).Put(258, 9).Str();
        const std::string bytes = BuildZip({Packed("cycle.bin", "XXXAAAA", 1, packed)}).bytes;
        // The journal expects error 25297 and a failed verdict, with XXXA written before the cycle
        // is met.
        cases.push_back({"shrink-code-cycle",
                         "shrunk data whose code names itself as its prefix",
                         [bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin cycle.bin 1", "error 25297 cycle.bin", "end cycle.bin fail", "deactivate"},
                         {{"cycle.bin", "XXXA"}}});
    }
    {
        // 64 (or 256) codes all 16 bits long need more inner nodes than the tree has.
        const std::string overfull64 = "\x03\xFF\xFF\xFF\xFF";
        const std::string overfull256 = "\x0F" + std::string(16, '\xFF');
        struct Row {
            const char* id;
            const char* what;
            std::uint16_t flags;
            std::string trees;
        };
        // Implode flag 4 puts a literal tree before the length and distance trees, and flag 2
        // selects the 8K dictionary, so each row places the overfull tree where that layout reads
        // it; eight bytes of 0x55 follow as data.
        const Row rows[] = {
            {"implode-literal-tree-overfull", "imploded data whose literal tree needs more nodes than it has", 4,
             overfull256 + kTree64 + kTree64},
            {"implode-length-tree-overfull", "imploded data whose length tree needs more nodes than it has", 0,
             overfull64 + kTree64},
            {"implode-distance-tree-overfull", "imploded data whose distance tree needs more nodes than it has", 2,
             kTree64 + overfull64},
        };
        for (const Row& row : rows) {
            const std::string bytes =
                BuildZip({Packed("t.bin", "some text", 6, row.trees + std::string(8, '\x55'), row.flags)}).bytes;
            cases.push_back({row.id,
                             row.what,
                             [bytes](const std::string&) { return bytes; },
                             {},
                             Journal{"activate", "begin t.bin 1", "error 25292 t.bin", "end t.bin fail", "deactivate"},
                             {{"t.bin", ""}}});
        }
    }
    {
        // The set of byte 0 announces 63 followers; only indexes below 32 are
        // used, so the output is exact only if all 63 were read past.
        BitWriter bits;
        // The follower sets for bytes 255 down to 1 are empty, and byte 0's set, written last,
        // announces 63 followers of 8 bits each.
        for (int value = 255; value >= 1; --value)
            bits.Put(0, 6);
        bits.Put(63, 6);
        std::string followers;
        for (int i = 0; i < 63; ++i)
            followers += static_cast<char>('a' + i % 26);
        bits.Bytes(followers);
        std::string data;
        // Each step starts after byte 0. A 0 bit and a 6-bit index pick a follower, and because
        // that letter's set is empty a plain byte 0 follows, which puts the next step back on byte
        // 0's set. Indexes (i*7)%32 stay below 32.
        for (int i = 0; i < 40; ++i) {
            const int index = (i * 7) % 32;
            bits.Put(0, 1).Put(static_cast<std::uint32_t>(index), 6).Byte(0);
            data += followers[static_cast<std::size_t>(index)];
            data += '\0';
        }
        const std::string bytes = BuildZip({Packed("f.bin", data, 2, bits.Str())}).bytes;
        cases.push_back({"reduce-follower-count-63",
                         "a follower set that announces 63 followers",
                         [bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin f.bin 1", "end f.bin pass", "deactivate"},
                         {{"f.bin", data}}});
    }
    {
        BitWriter bits;
        // Every set, from 255 down to 0, announces 63 followers of value + 3i wrapped to a byte;
        // then 300 steps use index i % 64, which reaches 63.
        for (int value = 255; value >= 0; --value) {
            bits.Put(63, 6);
            for (int i = 0; i < 63; ++i)
                bits.Byte(static_cast<std::uint8_t>(value + i * 3));
        }
        for (int i = 0; i < 300; ++i)
            bits.Put(0, 1).Put(static_cast<std::uint32_t>(i % 64), 6);
        // Method 5, declaring 200 bytes; the verdict is left open and only the amount written is
        // bounded.
        const std::string bytes = BuildZip({Packed("f.bin", std::string(200, 'f'), 5, bits.Str())}).bytes;
        cases.push_back({"reduce-follower-count-63-everywhere",
                         "every follower set announces 63, and indexes up to 63 are used",
                         [bytes](const std::string&) { return bytes; },
                         {},
                         {"activate", "begin f.bin 1", "end f.bin *", "deactivate"},
                         {}});
        // The entry ends at its size, give or take the one copy that crosses it.
        cases.back().maxWritten = 200 + 273;
    }
}

// Lists one folder at a time, keeping none open while going deeper: a hostile
// name can nest thousands of folders, and a folder that cannot be listed (too
// deep for the system) must not end the search for files elsewhere.
void CollectFiles(const fs::path& root, HostileOutcome& outcome) {
    // The fixture's own folders and archive are skipped, and every other path that is not below
    // a/b/c/d/out/ is recorded as outside.
    static const char* const kOurs[] = {"in", "in/hostile.zip", "a", "a/b", "a/b/c", "a/b/c/d", "a/b/c/d/out"};
    const std::string inside = "a/b/c/d/out/";
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path folder = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        // A folder that cannot be listed sets ec and is given up on its own, and a failed
        // increment stops that folder's listing; the pending folders are still searched.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            std::error_code typeEc;
            // Links to folders are not followed, so the walk stays below the scratch root.
            const bool isFolder = it->is_directory(typeEc) && !it->is_symlink(typeEc);
            if (isFolder) pending.push_back(p);
            const auto u8 = p.lexically_relative(root).generic_u8string();
            const std::string rel(u8.begin(), u8.end());
            if (std::find(std::begin(kOurs), std::end(kOurs), rel) != std::end(kOurs)) continue;
            // Anything outside the target, folder or file, is recorded by its path below the root.
            if (rel.rfind(inside, 0) != 0) {
                outcome.outside.push_back(rel);
                continue;
            }
            if (isFolder || !it->is_regular_file(typeEc)) continue;
            std::ifstream in(p, std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            // Files inside are keyed by their path below out/ with backslashes, as the expected
            // file maps are.
            outcome.written[Windows(rel.substr(inside.size()))] = contents.str();
        }
    }
}

} // namespace

// The group calls fix the order of the cases, and the realistic archive comes last.
std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> cases;
    DirectoryCases(cases);
    OverlapCases(cases);
    SizeCases(cases);
    SizeLieCases(cases);
    NameCases(cases);
    LinkCases(cases);
    CountCases(cases);
    EndRecordCases(cases);
    EncryptionCases(cases);
    MethodCases(cases);
    DecoderCases(cases);

    Journal journal{"activate"};
    const RealisticArchive realistic = MakeRealisticArchive();
    int recNum = 0;
    // Directory order, not the map's: the archive lists them as made.
    static const char* const kOrder[] = {"readme.txt",      "docs\\manual.txt", "bin\\mx.exe",
                                         "bin\\uninst.exe", "data\\table.dat",  "data\\scheme.txt",
                                         "mx.ini",          "logs\\setup.log",  "extras\\nested.zip"};
    // The docs/ folder entry has no lines and no number in the expected journal, so the record
    // numbers run 1 to 9 over the files.
    for (const char* name : kOrder)
        journal.insert(journal.end(), {std::string("begin ") + name + " " + std::to_string(++recNum),
                                       std::string("end ") + name + " pass"});
    journal.push_back("deactivate");
    cases.push_back({"realistic-whole",
                     "the realistic archive the cuts start from, whole",
                     [bytes = realistic.bytes](const std::string&) { return bytes; },
                     {.passwords = realistic.passwords},
                     journal,
                     realistic.members});
    return cases;
}

// One entry of each kind the component meets: stored, fixed deflate, a stored deflate block for
// random bytes that would not shrink, shrink, reduce, implode, password-protected deflate, deflate
// with a data descriptor, a folder entry and a stored nested archive.
RealisticArchive MakeRealisticArchive() {
    RealisticArchive r;
    const std::string readme = SampleText(3000, 11);
    const std::string manual = SampleText(24000, 12);
    const std::string exe = RandomBytes(6000, 13);
    const std::string uninst = SampleText(5000, 14) + RandomBytes(1500, 15) + SampleText(3000, 16);
    std::string table;
    // Rows carry runs of byte 0x90, which is 144, the marker Reduce4 has to escape.
    for (std::uint32_t i = 0; table.size() < 8000; ++i)
        table += "row " + std::to_string(i % 97) + "\t" + std::string(i % 13, '\x90') + "\n";
    const std::string scheme = SampleText(10000, 17);
    const std::string ini = "[Global]\r\nInit_scheme=3\r\n";
    const std::string log = SampleText(4000, 18);
    const std::string nested = BuildZip({Stored("inner.txt", SampleText(2000, 19))}).bytes;

    ZipEntrySpec folder = Stored("docs/", "");
    // 0x10 is the MS-DOS directory attribute in the external attributes.
    folder.externalAttr = 0x10;
    ZipEntrySpec secret = Packed("mx.ini", ini, 8, DeflateFixed(ini));
    secret.password = "secret";
    ZipEntrySpec described = Packed("logs/setup.log", log, 8, DeflateFixed(log));
    described.dataDescriptor = true;
    r.bytes =
        BuildZip({Stored("readme.txt", readme), folder, Packed("docs/manual.txt", manual, 8, DeflateFixed(manual)),
                  Packed("bin/mx.exe", exe, 8, DeflateStoredBlock(exe)),
                  Packed("bin/uninst.exe", uninst, 1, Shrink(uninst)),
                  Packed("data/table.dat", table, 5, Reduce4(table)),
                  Packed("data/scheme.txt", scheme, 6, Implode4K2T(scheme)), secret, described,
                  Stored("extras/nested.zip", nested)})
            .bytes;
    // Keyed with backslashes and without docs/, matching how CollectFiles records what was
    // written.
    r.members = {
        {"readme.txt", readme},        {"docs\\manual.txt", manual}, {"bin\\mx.exe", exe}, {"bin\\uninst.exe", uninst},
        {"data\\table.dat", table},    {"data\\scheme.txt", scheme}, {"mx.ini", ini},      {"logs\\setup.log", log},
        {"extras\\nested.zip", nested}};
    r.passwords = {"secret"};
    return r;
}

std::string CutAt(const std::string& archive, std::size_t size) { return archive.substr(0, size); }

// Drops the bytes from size up to the directory, keeps the directory and end record whole, and
// points the end record's offset at where the directory now begins. Example: directory at 9000 and
// end record at 9900 of 10000, cut at 4000: the result is 5000 bytes, the record sits at 4900 and
// its offset becomes 4000. A size past the directory keeps everything.
std::string CutKeepingDirectory(const std::string& archive, std::size_t size) {
    const std::size_t end = EndRecordAt(archive);
    const std::size_t dir = GetLe32(archive, end + 16);
    std::string out = archive.substr(0, std::min(size, dir)) + archive.substr(dir);
    PutLe32(out, out.size() - (archive.size() - end) + 16, static_cast<std::uint32_t>(std::min(size, dir)));
    return out;
}

HostileOutcome RunHostileArchive(const std::function<std::string(const std::string& around)>& build,
                                 const HostileRun& run) {
    HostileOutcome outcome;
    ZipRun r;
    // The builder receives the scratch folder's path so that names can aim at it. The archive goes
    // to in\hostile.zip and the target is a\b\c\d\out\, the paths CollectFiles treats as its own.
    const std::string bytes = build(r.dir.Path());
    outcome.archiveSize = bytes.size();
    r.z.LargeEntries = run.largeEntries;
    r.Prepare(bytes, "in\\hostile.zip", "a\\b\\c\\d\\out\\");
    // Options are set before Extract, and beforeExtract and afterExtract run around it in that
    // order.
    r.z.SetPasswords(run.passwords);
    r.owner.assignPasswordHandler = run.askPassword;
    if (run.skipAll) r.owner.beginEntry = [](const std::string&) { return false; };
    if (run.beforeExtract) run.beforeExtract();
    outcome.journal = r.Extract();
    if (run.afterExtract) run.afterExtract();

    const std::string archive = r.ArchivePath();
    // Replaces the first occurrence of the archive path in each line, so the journals do not
    // depend on where the scratch folder is.
    for (std::string& line : outcome.journal) {
        auto at = line.find(archive);
        if (at != std::string::npos) line.replace(at, archive.size(), "<archive>");
    }
    CollectFiles(fs::path(r.dir.HostPath()), outcome);
    return outcome;
}

namespace {
// An expected line ending in ' *' matches any line with the same text up to and including that
// space; example: 'end h.txt *' matches both 'end h.txt pass' and 'end h.txt fail'.
bool LineMatches(const std::string& actual, const std::string& expected) {
    if (expected.size() >= 2 && expected.compare(expected.size() - 2, 2, " *") == 0)
        return actual.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
    return actual == expected;
}
} // namespace

bool JournalMatches(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // Glob matching with "..." as the star: on a mismatch the last star takes
    // one more line. Linear for the journals here, and no table of n by m.
    std::size_t i = 0, j = 0, star = std::string::npos, mark = 0;
    // i walks actual and j walks expected; star is the last '...' seen and mark the actual line
    // where it started.
    while (i < actual.size()) {
        if (j < expected.size() && expected[j] == "...") {
            star = j++;
            mark = i;
        } else if (j < expected.size() && LineMatches(actual[i], expected[j])) {
            ++i;
            ++j;
        } else if (star != std::string::npos) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    // A trailing '...' may match nothing, so it is passed over before checking that every expected
    // line was used.
    while (j < expected.size() && expected[j] == "...")
        ++j;
    return j == expected.size();
}

} // namespace mx::test
