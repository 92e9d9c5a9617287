#include "mxunzip/EntryJob.h"

#include <exception>

#include "archive/Messages.h"
#include "archive/OutputFiles.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"

namespace mx::unzip {

using archive::EntryOutcome;

bool EntryDecoder::Sink::Write(const std::uint8_t* data, std::int32_t& count) {
    if (behind != nullptr) return behind->Write(data, count);
    if (target == nullptr) return true; // a test: the bytes only feed the CRC
    std::size_t written = 0;
    CheckIo(target->Write(data, static_cast<std::size_t>(count), written));
    const bool complete = static_cast<std::int32_t>(written) == count;
    count = static_cast<std::int32_t>(written);
    return complete;
}

// The steps and the messages are the component's for an entry whose password
// was found and whose method has a decoder (ZipDriver.cpp), in the same order.
void EntryDecoder::Run(const EntryJob& job, EntryLog& log) {
    bool decoded = false;
    bool closeFailed = false;
    bool writeFailed = false;
    EntryOutcome outcome = EntryOutcome::Extracted;
    try {
        if (job.testOnly) {
            decoded = true;
            outcome = Decode(job, nullptr, log);
        } else if (archive::CreateOutputFileFirst(output_, job.outputName)) {
            decoded = true;
            if (job.params.UnpackedSize >= kWriteBehindFrom) {
                writeBehind_.Begin(output_);
                sink_.behind = &writeBehind_;
            }
            std::exception_ptr failure;
            try {
                outcome = Decode(job, &output_, log);
            } catch (...) {
                failure = std::current_exception();
            }
            if (sink_.behind != nullptr) {
                // The file is this thread's again; a block the writer could not
                // write is missing from the file as from a check of it.
                writeBehind_.Settle();
                writeFailed = writeBehind_.Failed();
                sink_.behind = nullptr;
            }
            if (job.setDate) output_.SetDosDateTime(job.dosDateTime);
            // Set while the file is open: the handle spares a look-up of its name.
            output_.SetAttributes(job.outputName, job.externalAttr);
            // A file whose closing failed may not hold what was written to it.
            if (int error = output_.Close()) {
                closeFailed = true;
                CheckIo(error);
            }
            if (failure) std::rethrow_exception(failure);
        } else {
            outcome = EntryOutcome::WriteFailed;
        }
    } catch (...) {
        // The entry is abandoned; a partly written file stays as it is, and is
        // never reported as good.
        output_.Close();
        if (outcome == EntryOutcome::Extracted) outcome = EntryOutcome::WriteFailed;
    }
    const bool checked = decoded && !closeFailed;
    const bool crcPass = checked && !writeFailed && (io_->CrcRegister ^ 0xFFFFFFFFu) == job.expectedCrc;
    if (checked && !crcPass) log.Error(platform::FilePart(job.outputName), archive::msgCrcCheckFailed);
    std::int32_t messageId = 0;
    if (outcome == EntryOutcome::Extracted && !crcPass)
        outcome = checked ? EntryOutcome::CrcMismatch : EntryOutcome::WriteFailed;
    if (outcome == EntryOutcome::CrcMismatch) messageId = archive::msgCrcCheckFailed;
    log.Outcome(outcome, job.outputName, messageId);
}

EntryOutcome EntryDecoder::Decode(const EntryJob& job, platform::File* output, EntryLog& log) {
    sink_.target = output;
    counters_ = archive::RunCounters{};
    if (job.inMemory) {
        CheckIo(memory_.OpenMemory(job.packedBytes.data(), job.packedBytes.size()));
        io_ = &memoryIo_;
    } else {
        CheckIo(archive_.Seek(job.dataPosition));
        io_ = &fileIo_;
    }
    io_->Keys = job.keys;
    io_->BeginEntry(job.params);
    const archive::DecodeFailure failure = io_->RunDecoder();
    // The decoder's own failures are told at once; a failure of the file layer
    // carries no message of ours.
    if (failure > 0) log.Error(job.outputName, failure);
    const EntryOutcome outcome = archive::OutcomeOfFailure(failure);
    try {
        io_->FinishEntry();
        if (sink_.behind != nullptr) sink_.behind->Finish();
    } catch (const archive::DecodeError& e) {
        log.Error(job.outputName, e.Failure);
        throw;
    }
    return outcome;
}

} // namespace mx::unzip
