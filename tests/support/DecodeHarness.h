#pragma once
// Runs one entry, or several in a row, through the decoder layer alone, with
// no component: the packed bytes sit in a scratch archive file (followed by
// trailing bytes that a decoder must never read), the output goes to a scratch
// file, and everything an owner would see is recorded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArcTypes.h"
#include "archive/decoders/DecoderIO.h"

namespace mx::test {

struct DecodeRequest {
    std::uint32_t method = 0;
    std::string packed; // the entry's packed bytes (after any encryption header)
    std::int32_t unpackedSize = 0;
    std::uint16_t flags = 0;
    archive::TProgressMode mode = archive::byFile;
    std::uint8_t notifyPercent = 5;
    std::int32_t totalPacked = -1; // -1: the packed size
    std::string trailing = "TRAILING-BYTES-NOT-TO-BE-READ";
    std::int32_t declaredPackedSize = -1; // -1: the packed size; larger simulates a truncated archive
    archive::InflateLoop inflateWith = archive::InflateLoop::Fastest; // how the deflate decoder runs
};

struct DecodeResult {
    std::string output;               // what reached the output file
    std::uint32_t crc = 0;            // the register, finally inverted
    std::vector<std::int32_t> errors; // the message ids an owner would hear, in order
    std::int32_t failure = 0;         // why the decoder gave up, or 0
    std::vector<int> progress;        // OnProgress values, in order
    std::int32_t packedLeft = 0;
    std::int32_t archiveLeft = 0;
    bool escaped = false; // the end of the entry (its last write) failed
};

class DecodeSession {
public:
    DecodeSession();
    ~DecodeSession();
    DecodeResult Decode(const DecodeRequest& request);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One entry in a fresh session.
DecodeResult Decode(const DecodeRequest& request);

} // namespace mx::test
