#include "mxunzip/EntryJob.h"

#include "platform/Exception.h"
#include "platform/File.h"

namespace mx::unzip {

archive::EntryResult EntryDecoder::Run(const EntryJob& job) {
    archive::EntryResult result = bench_.Run(job.plan, job.inMemory ? &job.packedBytes : nullptr);
    // The decoders keep no code of a failed write; the sink saw it.
    if (result.Outcome == archive::EntryOutcome::WriteFailed && result.SystemError == 0)
        result.SystemError = sink_.SystemError();
    // The writer's failure found only once the entry was decoded would pass
    // for a CRC mismatch: it is a failed write, with the system's reason.
    if (sink_.FailedUnseen() &&
        (result.Outcome == archive::EntryOutcome::CrcMismatch || result.Outcome == archive::EntryOutcome::Extracted)) {
        result.Outcome = archive::EntryOutcome::WriteFailed;
        result.CrcPass = false;
        result.MessageId = 0;
        result.SystemError = sink_.SystemError();
    }
    return result;
}

void EntryDecoder::Output::Begin(platform::File* target, const archive::EntryPlan& plan) {
    EntryOutput::Begin(target, plan);
    target_ = target;
    failedUnseen_ = false;
    systemError_ = 0;
    writingBehind_ = target != nullptr && plan.Params.UnpackedSize >= kWriteBehindFrom;
    if (writingBehind_) behind_.Begin(*target);
}

bool EntryDecoder::Output::Write(const std::uint8_t* data, std::int32_t& count) {
    if (counted_ != nullptr) counted_->fetch_add(static_cast<std::uint64_t>(count), std::memory_order_relaxed);
    if (writingBehind_) {
        try {
            return behind_.Write(data, count);
        } catch (...) {
            systemError_ = behind_.Error();
            throw;
        }
    }
    if (target_ == nullptr) {
        // A test run's bytes go to the CRC only, and to the pipe where one is set.
        if (pipe_) pipe_(data, static_cast<std::size_t>(count));
        return true;
    }
    // As the component writes (WriteWhole), keeping the system's code.
    std::size_t written = 0;
    const int error = target_->Write(data, static_cast<std::size_t>(count), written);
    if (error != 0) {
        systemError_ = error;
        CheckIo(error);
    }
    const bool complete = static_cast<std::int32_t>(written) == count;
    count = static_cast<std::int32_t>(written);
    return complete;
}

void EntryDecoder::Output::Finish() {
    if (!writingBehind_) return;
    try {
        behind_.Finish();
    } catch (...) {
        systemError_ = behind_.Error();
        throw;
    }
}

bool EntryDecoder::Output::Settle() {
    if (!writingBehind_) return true;
    // The file is this thread's again; a block the writer could not write is
    // missing from the file as from a check of it.
    behind_.Settle();
    writingBehind_ = false;
    if (!behind_.Failed()) return true;
    failedUnseen_ = true;
    if (systemError_ == 0) systemError_ = behind_.Error();
    return false;
}

} // namespace mx::unzip
