#include "archive/decoders/DecoderIO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "archive/decoders/Crc32.h"
#include "archive/decoders/MethodTable.h"
#include "platform/File.h"

namespace mx::archive {

DecoderIO::DecoderIO(RunCounters& counters, platform::File& archive, OutputSink& sink)
    : counters_(counters), archive_(archive), sink_(sink), packedLeft_(counters.PackedLeft),
      archiveLeft_(counters.ArchiveLeft), cancelRequested_(counters.CancelRequested) {}

void DecoderIO::BeginEntry(const DecodeParams& params) {
    EndQuiet();
    entry_ = params;
    failure_ = failNone;
    outLeft_ = params.UnpackedSize >= 0 ? static_cast<std::uint64_t>(params.UnpackedSize)
                                        : static_cast<std::uint32_t>(params.UnpackedSize);
    packedBeyond_ = 0;
    CrcRegister = 0xFFFFFFFFu;
    FirstRead = true;
    InPos = 0;
    InCount = 0;
    OutCount = 0;
    TotalOut = 0;
    fetched_ = 0;
}

DecodeFailure DecoderIO::RunDecoder() {
    try {
        StartProgress(entry_.PackedSize, Progress.TotalPacked);
        if (DecoderFunction decoder = FindDecoder(entry_.Method))
            decoder(*this);
        else
            RaiseError(failUnsupportedMethod);
        // The window goes out only at FinishEntry, after the last report; what
        // it holds past the declared size fails the entry here, with the
        // decoder's other failures, and is never written.
        if (static_cast<std::uint64_t>(OutCount) > outLeft_) RaiseError(failMoreThanDeclared);
    } catch (const DecodeError& e) {
        failure_ = e.Failure;
    } catch (...) {
        // The file layer's exceptions, or whatever the progress report raised:
        // the entry ends here and its CRC tells the rest.
        failure_ = failSystemError;
    }
    EndQuiet();
    return failure_;
}

void DecoderIO::FinishEntry() {
    const bool runRead =
        Progress.WideTotal > 0 ? Progress.WideBefore + PackedRead() >= Progress.WideTotal : counters_.ArchiveLeft <= 0;
    if (Progress.ByFile || runRead) CallProgressTarget(100);
    FlushOut();
}

std::int32_t DecoderIO::ReadInByte() {
    if (InPos >= InCount) {
        EndQuiet();
        TopUpPackedLeft();
        std::int32_t want = std::clamp(counters_.PackedLeft, 0, kBufferSize);
        std::size_t got = 0;
        if (want > 0 && archive_.Read(InBuf, static_cast<std::size_t>(want), got) != 0) got = 0;
        InCount = static_cast<std::int32_t>(got);
        fetched_ += InCount;
        if (InCount > 0 && Cipher != nullptr)
            Cipher->Decrypt(InBuf, static_cast<std::size_t>(InCount));
        else if (InCount > 0 && Encrypted())
            Keys.DecryptBuffer(InBuf, static_cast<std::size_t>(InCount));
        InPos = 0;
    }
    if (InCount == 0) {
        EndPacked();
        InPos = 0;
        return -1;
    }
    return InBuf[InPos++];
}

std::int32_t DecoderIO::NextInByteInFull() {
    RunCounters& c = counters_;
    if (c.CancelRequested) EndPacked();
    std::int32_t r;
    if (c.PackedLeft > 0) {
        r = ReadInByte();
        --c.PackedLeft;
        c.ArchiveLeft = WrappingSub(c.ArchiveLeft, 1);
    } else {
        InCount = 0;
        r = -1;
    }
    ReportProgress(PackedRead(), entry_.PackedSize, true, Progress.TotalPacked);
    RenewQuiet();
    return r;
}

void DecoderIO::TopUpPackedLeft() {
    RunCounters& c = counters_;
    if (packedBeyond_ <= 0 || c.PackedLeft < 0) return;
    const std::int64_t room = std::min<std::int64_t>(packedBeyond_, INT32_MAX - c.PackedLeft);
    c.PackedLeft += static_cast<std::int32_t>(room);
    packedBeyond_ -= room;
}

void DecoderIO::RenewQuiet() {
    const RunCounters& c = counters_;
    quietEnd_ = 0;
    if (c.CancelRequested) return;
    std::int64_t quiet = std::min(InCount - InPos, c.PackedLeft);
    if (quiet <= 0) return;
    if (c.ProgressStep != 0) {
        // The next report comes with the byte that leaves the watched count at a
        // multiple of the step; every byte before it is quiet.
        const std::int64_t step = std::abs(static_cast<std::int64_t>(c.ProgressStep));
        const std::int64_t left = Progress.ByFile ? PackedStillToRead() : c.ArchiveLeft;
        std::int64_t toReport = (left % step + step) % step;
        if (toReport == 0) toReport = step;
        quiet = std::min(quiet, toReport - 1);
    }
    quietEnd_ = static_cast<std::int32_t>(InPos + quiet);
}

std::int32_t DecoderIO::ReadBits(int n) {
    static constexpr std::uint8_t kMask[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};
    if (FirstRead) {
        LastRead = NextInByte();
        if (LastRead == -1) return -1;
        CurByte = static_cast<std::uint8_t>(LastRead);
        BitsLeft = 8;
        FirstRead = false;
    }
    std::uint32_t value = 0;
    int remaining = n;
    while (remaining > 0 && LastRead != -1) {
        int take = std::min<int>(remaining, BitsLeft);
        value |= static_cast<std::uint32_t>(CurByte & kMask[take]) << (n - remaining);
        CurByte = static_cast<std::uint8_t>(take == 8 ? 0 : CurByte >> take);
        remaining -= take;
        BitsLeft = static_cast<std::uint8_t>(BitsLeft - take);
        if (BitsLeft == 0) {
            LastRead = NextInByte();
            if (LastRead == -1) break;
            CurByte = static_cast<std::uint8_t>(LastRead);
            BitsLeft = 8;
        }
    }
    return remaining == 0 ? static_cast<std::int32_t>(value) : -1;
}

void DecoderIO::FlushOut() {
    if (OutCount <= 0) return;
    WriteBlock(OutWindow, OutCount);
    OutCount = 0;
}

void DecoderIO::WriteBlock(const std::uint8_t* data, std::int32_t count, std::uint8_t* copyTo) {
    EndQuiet();
    // Past the declared size nothing is written, as bsdtar and 7-Zip do: the
    // declared bytes go out and the entry fails, however well the rest would
    // match the CRC. An entry that failed already (its window goes out at
    // FinishEntry) is only cut, its reason kept.
    const bool beyond = static_cast<std::uint64_t>(count) > outLeft_;
    std::int32_t written = beyond ? static_cast<std::int32_t>(outLeft_) : count;
    if (written > 0 || !beyond) {
        if (!sink_.Write(data, written)) RaiseError(failWritingFile);
        // A write that succeeds has taken every byte.
        if (copyTo)
            UpdateCrc32WideCopying(CrcRegister, data, written, copyTo);
        else
            UpdateCrc32Wide(CrcRegister, data, written);
        outLeft_ -= static_cast<std::uint64_t>(written);
    }
    if (beyond && failure_ == failNone) RaiseError(failMoreThanDeclared);
}

void DecoderIO::ResetDict() {
    ExpandState = 0;
    if (Dict.size() < DictSize) Dict.resize(DictSize);
    std::fill_n(Dict.begin(), DictSize, std::uint8_t{0});
    DictPos = 0;
}

void DecoderIO::StartProgress(std::int64_t size, std::int32_t total) {
    RunCounters& c = counters_;
    EndQuiet();
    c.PackedLeft = static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX));
    packedBeyond_ = size - c.PackedLeft;
    // The product is taken in 64 bits: in 32 bits it wraps for runs above about
    // 85 MB and the reports would come at the wrong moments. A step past what
    // the 32-bit count holds (5% of 40 GB) is the largest it holds.
    const std::int64_t base = std::min<std::int64_t>(
        Progress.ByFile ? size : (Progress.WideTotal > 0 ? Progress.WideTotal : total), INT64_MAX / 256);
    c.ProgressStep = static_cast<std::int32_t>(std::min<std::int64_t>(Progress.NotifyPercent * base / 100, INT32_MAX));
    if (c.ProgressStep == 0) c.ProgressStep = c.PackedLeft;
}

void DecoderIO::ReportProgress(std::int64_t done, std::int64_t size, bool stepped, std::int32_t total) {
    const RunCounters& c = counters_;
    // A step of 0 is left only by an entry with nothing to read: it reports at
    // its end, never per byte.
    // The remainders are taken in 64 bits: a wrapped count of -2^31 over a step
    // of -1 traps in 32.
    const std::int64_t step = c.ProgressStep;
    if (Progress.ByFile) {
        if (!stepped || (step != 0 && PackedStillToRead() % step == 0)) CallProgressTarget(PercentOf(done, size));
    } else if (!stepped || (step != 0 && c.ArchiveLeft % step == 0)) {
        CallProgressTarget(Progress.WideTotal > 0 ? PercentOf(Progress.WideBefore + done, Progress.WideTotal)
                                                  : PercentOf(WrappingSub(total, c.ArchiveLeft), total));
    }
}

void DecoderIO::CallProgressTarget(std::uint8_t percent) {
    EndQuiet();
    if (Progress.Report) Progress.Report(percent);
}

void DecoderIO::RaiseError(DecodeFailure failure) {
    EndQuiet();
    failure_ = failure;
    throw DecodeError(failure);
}

std::uint8_t PercentOf(std::int64_t part, std::int64_t whole) {
    if (whole < 1) return 0;
    double exact = static_cast<double>(part) * 100.0 / static_cast<double>(whole);
    double rounded = std::nearbyint(exact); // the default rounding mode sends halves to even
    return static_cast<std::uint8_t>(std::clamp(rounded, 0.0, 100.0));
}

} // namespace mx::archive
