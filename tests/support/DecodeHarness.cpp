#include "tests/support/DecodeHarness.h"

#include "archive/SharedState.h"
#include "archive/UnZIP.h"
#include "archive/decoders/DecoderIO.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"

namespace mx::test {

using namespace mx::archive;

struct DecodeSession::State {
    TempFolder dir;
    TUnZIP component;
    platform::File archive;
    platform::File output;
    std::unique_ptr<DecoderIO> io{std::make_unique<DecoderIO>(component, archive, output)};
    int entries = 0;
};

DecodeSession::DecodeSession() : state_(std::make_unique<State>()) {}
DecodeSession::~DecodeSession() { Shared().ProgressTarget = nullptr; }

DecodeResult DecodeSession::Decode(const DecodeRequest& request) {
    State& s = *state_;
    DecodeResult result;
    std::string archiveName = "archive" + std::to_string(s.entries) + ".bin";
    std::string outputName = "output" + std::to_string(s.entries++) + ".bin";
    s.dir.WriteFile(archiveName, request.packed + request.trailing);
    s.archive.OpenRead(s.dir / archiveName);
    s.output.Create(s.dir / outputName);

    auto packedSize = static_cast<std::int32_t>(request.packed.size());
    TUnZIP& c = s.component;
    c.OutputName = s.dir / outputName;
    c.CurrentEntry = TEntryRecord{request.flags,
                                  request.method,
                                  0,
                                  request.declaredPackedSize >= 0 ? request.declaredPackedSize : packedSize,
                                  request.unpackedSize,
                                  0};
    const std::int32_t declared = c.CurrentEntry.PackedSize; // a copy: the record is packed
    c.FileList.TotalPacked = request.totalPacked >= 0 ? request.totalPacked : declared;
    c.ArchiveLeft = c.FileList.TotalPacked;
    c.ProgressMode = request.mode;
    c.NotifyPercent = request.notifyPercent;
    c.CancelRequested = false;
    c.OnError = [&](TZipCommon*, const std::string&, const std::string&, const std::string&, std::int32_t code) {
        result.errors.push_back(code);
    };
    Shared().ProgressTarget = [&](std::uint8_t p) { result.progress.push_back(p); };
    // The encryption header was consumed by the password check already.
    if (request.flags & 1) c.CurrentEntry.PackedSize += 12;

    try {
        UnpackEntry(*s.io);
    } catch (...) {
        result.escaped = true;
    }
    result.crc = s.io->CrcRegister ^ 0xFFFFFFFFu;
    result.packedLeft = c.PackedLeft;
    result.archiveLeft = c.ArchiveLeft;
    s.output.Close();
    s.archive.Close();
    result.output = s.dir.ReadFile(outputName);
    c.OnError = nullptr;
    Shared().ProgressTarget = nullptr;
    return result;
}

DecodeResult Decode(const DecodeRequest& request) {
    DecodeSession session;
    return session.Decode(request);
}

} // namespace mx::test
