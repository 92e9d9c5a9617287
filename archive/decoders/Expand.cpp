// Methods 2 to 5, reduced with compression factors 1 to 4. Two layers:
//
// - A byte code. For each byte value the entry sends a follower set, up to 32
//   bytes likely to come next. After a byte whose set is not empty, a 0 bit
//   and a short index pick a follower; a 1 bit is followed by the plain byte.
//   After a byte with an empty set every byte is plain.
// - Over those bytes, a run-length-and-copy scheme. The byte 144 (DLE) starts a
//   sequence: DLE 0 is a literal 144; DLE V [E] C copies earlier output. The
//   low bits of V (7, 6, 5 or 4 of them, by factor) are the length less 3,
//   taking E as well when they are all set; the top bits of V with C give the
//   distance less 1. The history is a 4 KB window.
//
// Format notes:
// - The sets are sent for the values 255 down to 0, each as a 6-bit count and
//   that many 8-bit bytes. The index width follows from the set's count.
// - The byte before the first one counts as 0.
// - Nothing marks the end of the data; the entry's size says when to stop. The
//   last packed byte often still holds whole symbols when it is fetched, so
//   stopping as soon as it has been read would lose them (several PKZIP files
//   end that way); decoding also stops when the input runs out.
//
// State: the follower sets, the DLE state (ExpandState in DecoderIO) with the
// byte after the DLE and the length being built, and the window in DecoderIO.
//
// Damage: a count read as more than 32 (6 bits allow 63, the end of the input
// reads as 255) still has all its bytes read so the stream stays in step, but
// only the first 32 are kept; an index that names no kept follower gives 0.
// Each set has room for any index the widest field can carry, so nothing is
// read or written outside it. The format has no error of its own to report.
#include <cstdint>
#include <memory>
#include <new>

#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/ExplodeBitReader.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {

namespace {

constexpr std::uint8_t kDle = 144;
constexpr std::int32_t kMaxFollowers = 32;
constexpr std::int32_t kIndexRoom = 64; // every value a 6-bit index can take
constexpr std::uint16_t kRingSize = 4096;

struct FollowerSet {
    std::uint16_t Count;
    std::uint8_t Bytes[kIndexRoom]; // only the first 32 are ever filled
};

int BitsForCount(std::int32_t count) {
    if (count >= 1 && count <= 2) return 1;
    if (count >= 3 && count <= 4) return 2;
    if (count >= 5 && count <= 8) return 3;
    if (count >= 9 && count <= 16) return 4;
    if (count >= 17 && count <= 32) return 5;
    return 6;
}

// The DLE layer: one byte of the byte code in, zero or more bytes out.
class DleExpander {
public:
    DleExpander(DecoderIO& io, int factor)
        : io_(io), dict_(io.Dict.data()), factor_(factor), lengthMask_(static_cast<std::uint8_t>(0xFF >> factor)) {}

    void Emit(std::uint8_t c) {
        switch (io_.ExpandState) {
        case 0:
            if (c == kDle)
                io_.ExpandState = 1;
            else
                Put(c);
            break;
        case 1:
            if (c == 0) {
                Put(kDle);
                io_.ExpandState = 0;
            } else {
                v_ = c;
                length_ = static_cast<std::uint16_t>(c & lengthMask_);
                io_.ExpandState = length_ == lengthMask_ ? 2 : 3;
            }
            break;
        case 2:
            length_ = static_cast<std::uint16_t>(length_ + c);
            io_.ExpandState = 3;
            break;
        default: {
            const std::int32_t distance = ((v_ >> (8 - factor_)) << 8) + c + 1;
            std::int32_t pos = (io_.DictPos - distance) & (kRingSize - 1);
            CopyFromWindow(io_, dict_, kRingSize - 1, pos, length_ + 3);
            io_.ExpandState = 0;
            break;
        }
        }
    }

private:
    void Put(std::uint8_t b) { PutWindowByte(io_, dict_, kRingSize - 1, b); }

    DecoderIO& io_;
    std::uint8_t* const dict_;
    const int factor_;
    const std::uint8_t lengthMask_;
    std::uint8_t v_ = 0;
    std::uint16_t length_ = 0;
};

} // namespace

void Expand(DecoderIO& io) {
    std::unique_ptr<FollowerSet[]> sets(new (std::nothrow) FollowerSet[256]());
    DictLease lease(io);
    if (!sets || !lease.Obtain(8192)) return;
    const int factor = static_cast<int>(io.Entry().Method) - 1;

    for (int value = 255; value >= 0; --value) {
        FollowerSet& set = sets[static_cast<std::size_t>(value)];
        set.Count = static_cast<std::uint16_t>(io.ReadBits(6) & 0xFF);
        for (std::int32_t i = 0; i < set.Count; ++i) {
            auto b = static_cast<std::uint8_t>(io.ReadBits(8) & 0xFF);
            if (i < kMaxFollowers) set.Bytes[i] = b;
        }
    }
    io.DictSize = kRingSize;
    io.ResetDict();

    DleExpander dle(io, factor);
    LegacyBitReader bits(io);
    const std::int64_t unpackedSize = io.Entry().UnpackedSize;
    std::uint8_t last = 0;
    while (io.TotalOut < unpackedSize) {
        const FollowerSet& set = sets[last];
        std::int32_t c;
        if (set.Count == 0) {
            c = bits.Bits(8);
        } else if (bits.Bit() != 0) { // a 1 bit, or -1 at the end of the input
            c = bits.Bits(8);
        } else {
            std::int32_t index = bits.Bits(BitsForCount(set.Count));
            c = index >= 0 ? set.Bytes[index] : -1;
        }
        // A byte that could not be read whole ends the entry: past the end every
        // field reads as all ones, which would decode as made-up output.
        if (c < 0) break;
        dle.Emit(static_cast<std::uint8_t>(c));
        last = static_cast<std::uint8_t>(c);
    }
}

} // namespace mx::archive
