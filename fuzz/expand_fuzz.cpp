// Expand (methods 2 to 5) fed any packed data. Bits 4 and 5 of an input's
// first byte pick the factor, the next two bytes the entry's size (up to
// 64 KB); the rest is the packed data. Decoding must end, stay inside its
// follower sets and window, and put out at most one copy past the entry's size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/SharedState.h"
#include "archive/UnZIP.h"
#include "archive/decoders/DecoderIO.h"
#include "fuzz/FuzzScratch.h"
#include "platform/File.h"
#include "platform/HostPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string path = mx::fuzz::WriteScratch("-expand.bin", data + 3, size - 3);
    if (path.empty()) return 0;

    mx::platform::File archive;
    mx::platform::File output;
    if (archive.OpenRead(path) != 0) return 0;
    if (output.Create(mx::platform::FromHostPath("/dev/null")) != 0) return 0;

    const auto packed = static_cast<std::int32_t>(size - 3);
    const std::int32_t unpacked = data[1] | data[2] << 8;
    mx::archive::TUnZIP component;
    component.CurrentEntry =
        mx::archive::TEntryRecord{static_cast<std::uint16_t>(data[0] & 6), // never the encryption bit
                                  2u + (data[0] >> 4 & 3),
                                  0,
                                  packed,
                                  unpacked,
                                  0};
    component.FileList.TotalPacked = packed;
    component.ArchiveLeft = packed;
    mx::archive::Shared().ProgressTarget = nullptr;
    mx::archive::DecoderIO io(component, archive, output);
    try {
        mx::archive::UnpackEntry(io);
    } catch (...) {
        // Only a failed final write can leave; /dev/null does not fail.
    }
    if (io.TotalOut > (unpacked > 0 ? unpacked : 0) + 385) __builtin_trap(); // one copy past the size at most
    return 0;
}
