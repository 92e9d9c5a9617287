#include "mxunzip/EntryJob.h"

namespace mx::unzip {

using archive::EntryOutcome;

void EntryDecoder::Output::Begin(platform::File* target, const archive::EntryPlan& plan) {
    EntryOutput::Begin(target, plan);
    writingBehind_ = target != nullptr && plan.Params.UnpackedSize >= kWriteBehindFrom;
    if (writingBehind_) behind_.Begin(*target);
}

bool EntryDecoder::Output::Write(const std::uint8_t* data, std::int32_t& count) {
    return writingBehind_ ? behind_.Write(data, count) : EntryOutput::Write(data, count);
}

void EntryDecoder::Output::Finish() {
    if (writingBehind_) behind_.Finish();
}

bool EntryDecoder::Output::Settle() {
    if (!writingBehind_) return true;
    // The file is this thread's again; a block the writer could not write is
    // missing from the file as from a check of it.
    behind_.Settle();
    writingBehind_ = false;
    return !behind_.Failed();
}

archive::EntryResult EntryDecoder::Run(const EntryJob& job) {
    counters_ = archive::RunCounters{};
    archive::DecoderIO* io = &fileIo_;
    if (job.inMemory) {
        if (memory_.OpenMemory(job.packedBytes.data(), job.packedBytes.size()) != 0)
            return archive::EntryResult{EntryOutcome::WriteFailed};
        io = &memoryIo_;
    }
    // Workers create files into folders that entries before them mostly
    // made, and set attributes through the open file: both spare look-ups.
    archive::DecodeStation station{*io, sink_, output_, true, true};
    // The messages a decoder raises are the result's reason, told in turn by
    // the calling thread.
    return archive::DecodeEntry(station, job.plan, [](const std::string&, std::int32_t) {});
}

} // namespace mx::unzip
