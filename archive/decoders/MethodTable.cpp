/*
 * Maps a compression method number to its decoder by a linear scan of a fixed table. Methods 2 to
 * 5 all share Expand.
 */
#include "archive/decoders/MethodTable.h"

#include <array>

namespace mx::archive {

namespace {
struct MethodRow {
    std::uint32_t method;
    DecoderFunction decoder;
};

constexpr std::array kMethods{
    MethodRow{0, StoredCopy},     MethodRow{1, Unshrink},      MethodRow{2, Expand},       MethodRow{3, Expand},
    MethodRow{4, Expand},         MethodRow{5, Expand},        MethodRow{6, Explode},      MethodRow{8, InflateEntry},
    MethodRow{9, Inflate64Entry}, MethodRow{12, Bunzip2Entry}, MethodRow{14, UnlzmaEntry}, MethodRow{93, UnzstdEntry},
    MethodRow{95, UnxzEntry},
};
} // namespace

DecoderFunction FindDecoder(std::uint32_t method) {
    for (const MethodRow& row : kMethods)
        if (row.method == method) return row.decoder;
    // Any number without a row, such as 7 or 10, gives nullptr.
    return nullptr;
}

} // namespace mx::archive
