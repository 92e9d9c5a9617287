#include "archive/decoders/MethodTable.h"

#include <array>

namespace mx::archive {

namespace {
struct MethodRow {
    std::uint32_t method;
    DecoderFunction decoder;
};

constexpr std::array kMethods{
    MethodRow{0, StoredCopy},
};
} // namespace

DecoderFunction FindDecoder(std::uint32_t method) {
    for (const MethodRow& row : kMethods)
        if (row.method == method) return row.decoder;
    return nullptr;
}

} // namespace mx::archive
