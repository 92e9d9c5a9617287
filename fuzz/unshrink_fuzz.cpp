// Unshrink (method 1) fed any packed data. The first three bytes of an input
// are skipped (they keep the layout of the other decoders' inputs); the rest
// is the packed data. Decoding must end, stay inside its tables, and put out
// no more than one string of at most 8192 bytes per code read.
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
    const std::string path = mx::fuzz::WriteScratch("-unshrink.bin", data + 3, size - 3);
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
                                  1u,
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
    // Each code of 9 bits or more puts out one string of at most 8192 bytes.
    if (static_cast<std::int64_t>(io.TotalOut) > (static_cast<std::int64_t>(packed) * 8 / 9 + 1) * 8192)
        __builtin_trap();
    return 0;
}
