#pragma once
// What the fuzz targets of the legacy decoders (and of those on the reference
// libraries, stream_fuzz) share: an input is three bytes
// of settings (the first chosen by each target, the next two the entry's size,
// up to 64 KB) and then the packed data, decoded as one entry into a sink that
// keeps nothing. Whatever the data, no more than that size reaches the sink;
// the target then checks how much was decoded. No component takes part.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/decoders/DecoderIO.h"
#include "fuzz/FuzzScratch.h"
#include "platform/File.h"

namespace mx::fuzz {

// Keeps nothing, counts what it is given.
class CountingSink : public archive::OutputSink {
public:
    bool Write(const std::uint8_t*, std::int32_t& count) override {
        Taken += static_cast<std::int64_t>(count);
        return true;
    }
    std::int64_t Taken = 0;
};

struct DecodedEntry {
    std::int32_t packed;
    std::int32_t unpacked;
    std::int64_t totalOut;
};

inline std::optional<DecodedEntry> DecodeLegacyEntry(const char* suffix, std::uint32_t method, std::uint16_t flags,
                                                     const std::uint8_t* data, std::size_t size) {
    if (size < 3) return std::nullopt;
    const std::string path = WriteScratch(suffix, data + 3, size - 3);
    if (path.empty()) return std::nullopt;
    platform::File archive;
    if (archive.OpenRead(path) != 0) return std::nullopt;

    const auto packed = static_cast<std::int32_t>(size - 3);
    const std::int32_t unpacked = data[1] | data[2] << 8;
    archive::RunCounters counters;
    counters.ArchiveLeft = packed;
    CountingSink sink;
    archive::DecoderIO io(counters, archive, sink);
    io.Progress.TotalPacked = packed;
    io.BeginEntry(archive::DecodeParams{method, static_cast<std::uint16_t>(flags & ~1u), // never encrypted
                                        packed, unpacked});
    io.RunDecoder();
    io.FinishEntry(); // the sink takes everything: nothing can fail here
    if (sink.Taken > unpacked) __builtin_trap();
    return DecodedEntry{packed, unpacked, io.TotalOut};
}

} // namespace mx::fuzz
