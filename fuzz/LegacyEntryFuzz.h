#pragma once
// What the fuzz targets of the legacy decoders share: an input is three bytes
// of settings (the first chosen by each target, the next two the entry's size,
// up to 64 KB) and then the packed data, decoded as one entry into the null
// device. The target then checks how much came out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/SharedState.h"
#include "archive/UnZIP.h"
#include "archive/decoders/DecoderIO.h"
#include "fuzz/FuzzScratch.h"
#include "platform/File.h"
#include "platform/HostPaths.h"

namespace mx::fuzz {

struct DecodedEntry {
    std::int32_t packed;
    std::int32_t unpacked;
    std::int32_t totalOut;
};

inline std::optional<DecodedEntry> DecodeLegacyEntry(const char* suffix, std::uint32_t method, std::uint16_t flags,
                                                     const std::uint8_t* data, std::size_t size) {
    if (size < 3) return std::nullopt;
    const std::string path = WriteScratch(suffix, data + 3, size - 3);
    if (path.empty()) return std::nullopt;
    platform::File archive, output;
    if (archive.OpenRead(path) != 0) return std::nullopt;
    if (output.Create(platform::FromHostPath("/dev/null")) != 0) return std::nullopt;

    const auto packed = static_cast<std::int32_t>(size - 3);
    const std::int32_t unpacked = data[1] | data[2] << 8;
    archive::TUnZIP component;
    component.CurrentEntry = archive::TEntryRecord{static_cast<std::uint16_t>(flags & ~1u), // never encrypted
                                                   method,
                                                   0,
                                                   packed,
                                                   unpacked,
                                                   0};
    component.FileList.TotalPacked = packed;
    component.ArchiveLeft = packed;
    archive::Shared().ProgressTarget = nullptr;
    archive::DecoderIO io(component, archive, output);
    try {
        archive::UnpackEntry(io);
    } catch (...) {
        // Only a failed final write can leave; the null device does not fail.
    }
    return DecodedEntry{packed, unpacked, io.TotalOut};
}

} // namespace mx::fuzz
