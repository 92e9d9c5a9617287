#include "mxunzip/EntryJob.h"

namespace mx::unzip {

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

} // namespace mx::unzip
