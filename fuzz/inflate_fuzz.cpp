// The deflate decoder (or, by the first byte, Deflate64's) on arbitrary bytes
// taken as one entry's packed data. The
// input goes through the whole entry path three times: with the word-at-a-time
// loop in each of its builds and without it; the runs must agree on everything
// the owner can see (CRC of the output, messages, progress reports, bytes left
// unread). The output goes to the null device, so its size is bounded only by
// the format's own expansion limit of about 1032 to 1 over libFuzzer's input
// size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArcTypes.h"
#include "archive/decoders/DecoderIO.h"
#include "platform/File.h"

namespace {

using namespace mx;

struct Seen {
    std::uint32_t crc = 0;
    std::vector<std::int32_t> errors;
    std::vector<int> progress;
    std::int32_t packedLeft = 0;
    std::int32_t archiveLeft = 0;
    bool operator==(const Seen&) const = default;
};

Seen DecodeOnce(const std::string& file, std::size_t size, std::uint32_t method, archive::InflateLoop loop,
                std::uint8_t percent, archive::TProgressMode mode) {
    Seen seen;
    platform::File input;
    if (input.OpenMemory(file.data(), file.size()) != 0) std::abort();
    archive::RunCounters counters;
    archive::DiscardSink sink;
    auto io = std::make_unique<archive::DecoderIO>(counters, input, sink);
    auto packed = static_cast<std::int32_t>(size);
    counters.ArchiveLeft = packed + 1000;
    io->InflateWith = loop;
    io->Progress = archive::ProgressPlan{mode == archive::byFile, percent, packed + 1000,
                                         [&](std::uint8_t p) { seen.progress.push_back(p); }};
    // Declared as large as a 32-bit count goes: the loops are what is compared
    // here, and the declared size, checked outside them, has tests of its own.
    io->BeginEntry(archive::DecodeParams{method, 0, packed, -1});
    if (archive::DecodeFailure failure = io->RunDecoder(); failure != archive::failNone) seen.errors.push_back(failure);
    io->FinishEntry();
    seen.crc = io->CrcRegister;
    seen.packedLeft = counters.PackedLeft;
    seen.archiveLeft = counters.ArchiveLeft;
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the progress setting and, by its bit 6, Deflate64;
    // the rest is the stream, followed in the file by bytes the decoder must
    // never read.
    const std::uint8_t percent = static_cast<std::uint8_t>(5 * (1 + data[0] % 5));
    const auto mode = (data[0] & 0x80) ? archive::byArchive : archive::byFile;
    const std::uint32_t method = (data[0] & 0x40) ? 9 : 8;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    file += "NOT-PART-OF-THE-ENTRY";
    Seen fast = DecodeOnce(file, size - 1, method, archive::InflateLoop::Fastest, percent, mode);
    Seen slow = DecodeOnce(file, size - 1, method, archive::InflateLoop::ByteAtATime, percent, mode);
    Seen plain = DecodeOnce(file, size - 1, method, archive::InflateLoop::EveryProcessor, percent, mode);
    if (!(fast == slow) || !(plain == slow)) {
        std::fprintf(stderr, "fast and slow loops disagree\n");
        std::abort();
    }
    return 0;
}
