#pragma once
// The common layer under every decoder.
//
// Input: an entry's packed bytes are read from the archive in chunks of up to
// 32 KB into InBuf and, for an encrypted entry, decrypted in place once per
// chunk. NextInByte hands them out one at a time while counting PackedLeft (the
// entry) and ArchiveLeft (the run) down and firing progress reports whenever a
// count crosses a multiple of ProgressStep. The end of the input is the value
// -1, never an exception; what a decoder does then is its own business.
// PackedLeft is the component's 32-bit count: of an entry past 2 GB it holds
// the first 2^31 - 1 bytes, and each refill moves more of the rest into it,
// so it reaches 0 only once the whole entry was read and the byte loops stay
// as they are.
//
// Bits: ReadBits serves methods 1 to 6, least significant bit first, fetching
// the next byte as soon as the current one is used up (so it runs one byte
// ahead of the bits taken). Inflate keeps a bit buffer of its own.
//
// Output: PutByte collects bytes in the 32 KB OutWindow and writes it out when
// full; FlushOut writes the rest. The CRC register covers exactly the bytes
// handed to the output writer, in order. Inflate uses OutWindow as its sliding
// window and writes into it directly. No entry writes past the size it
// declares: every write goes through WriteBlock, which hands on at most what
// is left of it and then fails the entry (failMoreThanDeclared). So no method
// needs a check of its own, and it costs one compare a block, none a byte.
//
// One DecoderIO serves one run: its state (buffers, bit reader, keys, CRC)
// carries from entry to entry exactly as far as the format lets it matter.
// Its collaborators are the run's counters and progress plan, the archive it
// reads and the sink it writes (DecodeRun.h); a failure is raised as
// DecodeError and kept as a reason, never reported from here.
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "archive/decoders/DecodeFailure.h"
#include "archive/decoders/DecodeRun.h"
#include "archive/decoders/Decryption.h"

namespace mx::archive {
// The run's byte count is signed 32-bit and wraps, as the total it starts from
// does when the directory's sizes add up past 2 GB; counting it down wraps too.
inline std::int32_t WrappingSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
} // namespace mx::archive

namespace mx::platform {
class File;
}

namespace mx::archive {

// What a decoder raises when it gives up; the reason stays in the DecoderIO.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(DecodeFailure failure) : std::runtime_error("decode failure"), Failure(failure) {}
    DecodeFailure Failure;
};

// Decrypts an entry's data as it is read, chunk by chunk, in order: an
// encryption other than the traditional one (ZipKeys).
class DataCipher {
public:
    virtual ~DataCipher() = default;
    virtual void Decrypt(std::uint8_t* data, std::size_t count) = 0;
};

// The deflate decoder's loops. Fastest: the word-at-a-time loop, in its build
// for the processor in hand (BMI2 where it has it). EveryProcessor: that loop
// in the build for every processor. ByteAtATime: the byte-at-a-time reader
// alone, with none of the shortcuts that take input a word at a time.
enum class InflateLoop { Fastest, EveryProcessor, ByteAtATime };

class DecoderIO {
public:
    static constexpr std::int32_t kBufferSize = 32768;

    DecoderIO(RunCounters& counters, platform::File& archive, OutputSink& sink);
    DecoderIO(const DecoderIO&) = delete;
    DecoderIO& operator=(const DecoderIO&) = delete;

    const DecodeParams& Entry() const { return entry_; }
    RunCounters& Counters() { return counters_; }
    platform::File& Archive() { return archive_; }
    bool Encrypted() const { return (entry_.Flags & 1) != 0; }

    // How progress is reported; set by whoever runs the decoders.
    ProgressPlan Progress;
    // How the deflate decoder runs; every choice gives the same results, and
    // tests take the others to show it.
    InflateLoop InflateWith = InflateLoop::Fastest;

    // Makes params the entry in hand and resets what an entry starts with;
    // the archive must be positioned at its packed data (after any encryption
    // header) and the keys ready.
    void BeginEntry(const DecodeParams& params);
    // Runs the method's decoder. Returns failNone, or why the entry could not
    // be decoded; failSystemError when the file layer or the sink raised;
    // failMoreThanDeclared when the decoder leaves more in the window than the
    // declared size has room for (FinishEntry then writes what fits).
    DecodeFailure RunDecoder();
    // The end of an entry: the last progress report where one is due, and the
    // output still in the window. A failed write raises DecodeError or the
    // file layer's exception.
    void FinishEntry();

    // --- input ---
    std::int32_t ReadInByte();
    std::int32_t NextInByte() {
        // Most bytes change nothing but the counts: no refill, no end, no report
        // and no cancel are due. Those are handed out here; the first byte that
        // may do more goes the full way.
        if (InPos < quietEnd_ && !cancelRequested_) {
            --packedLeft_;
            archiveLeft_ = WrappingSub(archiveLeft_, 1);
            return InBuf[InPos++];
        }
        return NextInByteInFull();
    }
    std::int32_t ReadBits(int n);

    // How many bytes from InBuf[InPos] on NextInByte would hand out before the
    // next one that can refill, end the input, report or see a cancel: a
    // decoder may look at them in place and take them with TakeQuiet.
    std::int32_t QuietLeft() const { return cancelRequested_ ? 0 : quietEnd_ - InPos; }
    // Takes n (up to QuietLeft) bytes exactly as n calls of NextInByte would.
    void TakeQuiet(std::int32_t n) {
        InPos = static_cast<std::uint16_t>(InPos + n);
        packedLeft_ -= n;
        archiveLeft_ = WrappingSub(archiveLeft_, n);
    }

    // --- output ---
    void PutByte(std::uint8_t b) {
        OutWindow[OutCount++] = b;
        ++TotalOut;
        if (OutCount == kBufferSize) FlushOut();
    }
    void PutDictByte(std::uint8_t b) {
        PutByte(b);
        Dict[DictPos] = b;
        DictPos = static_cast<std::uint16_t>((DictPos + 1) % DictSize);
    }
    void FlushOut();
    // Writes count bytes straight from a buffer of the caller's, keeping the CRC;
    // with copyTo, also copies them there (in the CRC's pass) once written.
    // Bytes past the declared size are not written: the entry then fails with
    // failMoreThanDeclared, unless it has failed already.
    void WriteBlock(const std::uint8_t* data, std::int32_t count, std::uint8_t* copyTo = nullptr);
    // Sizes Dict for a decoder (4096 or 8192) and clears it with the Expand state.
    void ResetDict();

    // The packed bytes of the entry still to read, and those read, in 64 bits.
    std::int64_t PackedStillToRead() const { return counters_.PackedLeft + packedBeyond_; }
    std::int64_t PackedRead() const { return entry_.PackedSize - PackedStillToRead(); }

    // --- progress ---
    void StartProgress(std::int64_t size, std::int32_t total);
    void ReportProgress(std::int64_t done, std::int64_t size, bool stepped, std::int32_t total);
    void CallProgressTarget(std::uint8_t percent);

    // Keeps the reason and raises DecodeError.
    [[noreturn]] void RaiseError(DecodeFailure failure);
    DecodeFailure Failure() const { return failure_; }

    // --- state, shared with the decoders ---
    std::uint8_t InBuf[kBufferSize];
    std::uint16_t InPos = 0;
    std::int32_t InCount = 0;
    // The output window is the upper half; the lower half is Inflate's copy of
    // what the window held before its current round, so that a match's source,
    // whether in this round or the last, is one straight run of bytes behind its
    // destination. Nothing else uses the lower half. Zeros in a new run: a
    // distance before the first byte finds them.
    std::uint8_t OutArea[2 * kBufferSize]{};
    std::uint8_t* const OutWindow = OutArea + kBufferSize;
    std::int32_t OutCount = 0;
    std::uint32_t CrcRegister = 0xFFFFFFFFu;
    std::uint8_t CurByte = 0;
    std::uint8_t BitsLeft = 0;
    std::int32_t LastRead = 0;
    bool FirstRead = true;
    std::int64_t TotalOut = 0;
    std::vector<std::uint8_t> Dict;
    std::uint16_t DictSize = 0;
    std::uint16_t DictPos = 0;
    std::int32_t ExpandState = 0;
    ZipKeys Keys;
    // Where set (for one entry), decrypts its data in place of Keys.
    DataCipher* Cipher = nullptr;
    // The packed bytes read from the archive for this entry so far.
    std::int64_t Fetched() const { return fetched_; }

private:
    std::int32_t NextInByteInFull();
    // Works out quietEnd_ for the state as it now is.
    void RenewQuiet();
    // Called before anything that can run code of the owner's or move the input
    // under our feet: the counts, the step or the cancel flag may change there.
    void EndQuiet() { quietEnd_ = 0; }

    RunCounters& counters_;
    platform::File& archive_;
    OutputSink& sink_;
    DecodeParams entry_;
    DecodeFailure failure_ = failNone;
    std::int64_t fetched_ = 0;
    // What the declared size still allows: UnpackedSize as the unsigned count
    // it is (classic sizes past 2 GB arrive negative in a 32-bit run), less
    // what was written.
    std::uint64_t outLeft_ = 0;
    // The entry's packed bytes that PackedLeft cannot hold yet.
    std::int64_t packedBeyond_ = 0;
    // Moves what PackedLeft has room for from packedBeyond_ into it.
    void TopUpPackedLeft();
    // The packed data has ended (or a cancel ended it).
    void EndPacked() {
        counters_.PackedLeft = 0;
        packedBeyond_ = 0;
    }
    std::int32_t& packedLeft_;
    std::int32_t& archiveLeft_;
    const bool& cancelRequested_;
    // InPos may move up to here without anything but counting; 0 when nothing
    // is known. It stays right while InPos and both counts move together.
    std::int32_t quietEnd_ = 0;
};

// Lends an entry the dictionary of the legacy decoders and takes it back on
// every path: the working memory lives for one entry only.
class DictLease {
public:
    explicit DictLease(DecoderIO& io) : io_(io) {}
    ~DictLease() {
        io_.Dict.clear();
        io_.Dict.shrink_to_fit();
    }
    DictLease(const DictLease&) = delete;
    DictLease& operator=(const DictLease&) = delete;
    // False when the memory cannot be had: the decoder then does not run.
    bool Obtain(std::size_t size) {
        try {
            io_.Dict.assign(size, 0);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    DecoderIO& io_;
};

// Rounded percentage of part in whole: halves go to the even neighbour, the
// result is capped at 100, and a whole below 1 gives 0.
std::uint8_t PercentOf(std::int64_t part, std::int64_t whole);

} // namespace mx::archive
