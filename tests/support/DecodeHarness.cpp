/*
 * Feeds one entry's packed bytes through DecoderIO the way a component would, and records what an
 * owner would see. Each Decode writes the packed bytes and the trailing guard into a new numbered
 * scratch file, then opens that file and a new output file. It sets the counters and the progress
 * plan, runs BeginEntry, RunDecoder and FinishEntry in that order, and reads the output back. A
 * DecodeSession keeps one State, so entries decoded in a row share the counters and the DecoderIO.
 */
#include "tests/support/DecodeHarness.h"

#include "archive/decoders/DecoderIO.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"

namespace mx::test {

using namespace mx::archive;

namespace {
// The decoders' output straight into a file, as a component would write it.
class FileSink : public OutputSink {
public:
    explicit FileSink(platform::File& file) : file_(file) {}
    // Hands back through count the bytes actually written, and returns false on a short write.
    bool Write(const std::uint8_t* data, std::int32_t& count) override {
        std::size_t written = 0;
        CheckIo(file_.Write(data, static_cast<std::size_t>(count), written));
        const bool complete = static_cast<std::int32_t>(written) == count;
        count = static_cast<std::int32_t>(written);
        return complete;
    }

private:
    platform::File& file_;
};
} // namespace

// Members are built in declaration order, so output exists before the sink that refers to it, and
// the counters, archive and sink all exist before io.
struct DecodeSession::State {
    TempFolder dir;
    RunCounters counters;
    platform::File archive;
    platform::File output;
    FileSink sink{output};
    DecoderIO io{counters, archive, sink};
    int entries = 0;
};

DecodeSession::DecodeSession() : state_(std::make_unique<State>()) {}
DecodeSession::~DecodeSession() = default;

DecodeResult DecodeSession::Decode(const DecodeRequest& request) {
    State& s = *state_;
    DecodeResult result;
    // entries is read for the archive name and then incremented for the output name, so both names
    // carry the same number and each Decode gets files of its own.
    std::string archiveName = "archive" + std::to_string(s.entries) + ".bin";
    std::string outputName = "output" + std::to_string(s.entries++) + ".bin";
    s.dir.WriteFile(archiveName, request.packed + request.trailing);
    s.archive.OpenRead(s.dir / archiveName);
    s.output.Create(s.dir / outputName);

    auto packedSize = static_cast<std::int32_t>(request.packed.size());
    // Example: 10 packed bytes with declaredPackedSize 50 give declared 50, and with totalPacked
    // left at -1 the archive total is 50 as well.
    const std::int32_t declared = request.declaredPackedSize >= 0 ? request.declaredPackedSize : packedSize;
    const std::int32_t total = request.totalPacked >= 0 ? request.totalPacked : declared;
    s.counters.ArchiveLeft = total;
    s.counters.CancelRequested = false;
    s.io.InflateWith = request.inflateWith;
    s.io.Progress = ProgressPlan{request.mode == byFile, request.notifyPercent, total,
                                 [&](std::uint8_t p) { result.progress.push_back(p); }};
    // The encryption header was consumed by the password check already.
    s.io.BeginEntry(DecodeParams{request.method, request.flags, declared, request.unpackedSize});
    if (DecodeFailure failure = s.io.RunDecoder(); failure > 0) result.errors.push_back(failure);
    try {
        s.io.FinishEntry();
    } catch (const DecodeError& e) {
        result.errors.push_back(e.Failure);
        result.escaped = true;
    } catch (...) {
        result.escaped = true;
    }
    result.failure = s.io.Failure();
    result.crc = s.io.CrcRegister ^ 0xFFFFFFFFu;
    result.packedLeft = s.counters.PackedLeft;
    result.archiveLeft = s.counters.ArchiveLeft;
    s.output.Close();
    s.archive.Close();
    result.output = s.dir.ReadFile(outputName);
    // The progress callback captures result by reference, so it is cleared before result leaves
    // this call.
    s.io.Progress.Report = nullptr;
    return result;
}

DecodeResult Decode(const DecodeRequest& request) {
    DecodeSession session;
    return session.Decode(request);
}

} // namespace mx::test
