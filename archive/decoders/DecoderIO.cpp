#include "archive/decoders/DecoderIO.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "archive/Crc32.h"
#include "archive/ERaise.h"
#include "archive/Messages.h"
#include "archive/SharedState.h"
#include "archive/UnZIP.h"
#include "platform/File.h"

namespace mx::archive {

DecoderIO::DecoderIO(TUnBase& component, platform::File& archive, platform::File& output)
    : component_(component), archive_(archive), output_(output), packedLeft_(component.PackedLeft),
      archiveLeft_(component.ArchiveLeft), cancelRequested_(component.CancelRequested) {}

TEntryRecord& DecoderIO::Entry() { return component_.CurrentEntry; }

bool DecoderIO::Encrypted() { return (component_.CurrentEntry.Flags & 1) != 0; }

std::int32_t DecoderIO::ReadInByte() {
    if (InPos >= InCount) {
        EndQuiet();
        std::int32_t want = std::clamp(component_.PackedLeft, 0, kBufferSize);
        std::size_t got = 0;
        if (want > 0 && archive_.Read(InBuf, static_cast<std::size_t>(want), got) != 0) got = 0;
        InCount = static_cast<std::int32_t>(got);
        if (InCount > 0 && Encrypted()) Keys.DecryptBuffer(InBuf, static_cast<std::size_t>(InCount));
        InPos = 0;
    }
    if (InCount == 0) {
        component_.PackedLeft = 0;
        InPos = 0;
        return -1;
    }
    return InBuf[InPos++];
}

std::int32_t DecoderIO::NextInByteInFull() {
    TUnBase& c = component_;
    if (c.CancelRequested) c.PackedLeft = 0;
    std::int32_t r;
    if (c.PackedLeft > 0) {
        r = ReadInByte();
        --c.PackedLeft;
        c.ArchiveLeft = WrappingSub(c.ArchiveLeft, 1);
    } else {
        InCount = 0;
        r = -1;
    }
    ReportProgress(c.CurrentEntry.PackedSize - c.PackedLeft, c.CurrentEntry.PackedSize, true, c.FileList.TotalPacked);
    RenewQuiet();
    return r;
}

void DecoderIO::RenewQuiet() {
    const TUnBase& c = component_;
    quietEnd_ = 0;
    if (c.CancelRequested) return;
    std::int64_t quiet = std::min(InCount - InPos, c.PackedLeft);
    if (quiet <= 0) return;
    if (c.ProgressStep != 0) {
        // The next report comes with the byte that leaves the watched count at a
        // multiple of the step; every byte before it is quiet.
        const std::int64_t step = std::abs(static_cast<std::int64_t>(c.ProgressStep));
        const std::int64_t left = c.ProgressMode == byFile ? c.PackedLeft : c.ArchiveLeft;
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
    std::int32_t written = count;
    if (!component_.WriteOutput(output_, data, written)) RaiseError(msgErrorWritingFile);
    // A write that succeeds has taken every byte.
    if (copyTo)
        UpdateCrc32WideCopying(CrcRegister, data, written, copyTo);
    else
        UpdateCrc32Wide(CrcRegister, data, written);
}

void DecoderIO::ResetDict() {
    ExpandState = 0;
    if (Dict.size() < DictSize) Dict.resize(DictSize);
    std::fill_n(Dict.begin(), DictSize, std::uint8_t{0});
    DictPos = 0;
}

void DecoderIO::StartProgress(std::int32_t size, std::int32_t total) {
    TUnBase& c = component_;
    EndQuiet();
    c.PackedLeft = size;
    // The product is taken in 64 bits: in 32 bits it wraps for runs above about
    // 85 MB and the reports would come at the wrong moments.
    std::int64_t base = c.ProgressMode == byFile ? size : total;
    c.ProgressStep = static_cast<std::int32_t>(static_cast<std::int64_t>(c.NotifyPercent) * base / 100);
    if (c.ProgressStep == 0) c.ProgressStep = c.PackedLeft;
}

void DecoderIO::ReportProgress(std::int32_t done, std::int32_t size, bool stepped, std::int32_t total) {
    TUnBase& c = component_;
    // A step of 0 is left only by an entry with nothing to read: it reports at
    // its end, never per byte.
    // The remainders are taken in 64 bits: a wrapped count of -2^31 over a step
    // of -1 traps in 32.
    const std::int64_t step = c.ProgressStep;
    if (c.ProgressMode == byFile) {
        if (!stepped || (step != 0 && c.PackedLeft % step == 0)) CallProgressTarget(PercentOf(done, size));
    } else {
        if (!stepped || (step != 0 && c.ArchiveLeft % step == 0))
            CallProgressTarget(PercentOf(WrappingSub(total, c.ArchiveLeft), total));
    }
}

void DecoderIO::CallProgressTarget(std::uint8_t percent) {
    EndQuiet();
    if (Shared().ProgressTarget) Shared().ProgressTarget(percent);
}

void DecoderIO::RaiseError(std::int32_t messageId) {
    EndQuiet();
    component_.RaiseError(component_.OutputName, "", "0", messageId);
}

std::uint8_t PercentOf(std::int32_t part, std::int32_t whole) {
    if (whole < 1) return 0;
    double exact = static_cast<double>(part) * 100.0 / static_cast<double>(whole);
    double rounded = std::nearbyint(exact); // the default rounding mode sends halves to even
    return static_cast<std::uint8_t>(std::clamp(rounded, 0.0, 100.0));
}

} // namespace mx::archive
