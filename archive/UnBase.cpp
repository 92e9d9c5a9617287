#include "archive/UnBase.h"

#include "archive/OutputFiles.h"
#include "archive/SharedState.h"
#include "platform/Exception.h"
#include "platform/File.h"

namespace mx::archive {

TUnBase::TUnBase() {
    ProgressNotify = Ten;
    SetSetDateTo(sdOrigDate);
    Shared().WriteOutput = this;
    ProgressMode = byArchive;
}

TUnBase::~TUnBase() {
    // Never leave the process pointing at a component that is gone.
    if (Shared().WriteOutput == this) Shared().WriteOutput = nullptr;
    if (Shared().ActiveComponent == this) Shared().ActiveComponent = nullptr;
}

void TUnBase::ExtractFiles() {
    if (CpuType == cpt80486) CpuType = cptAuto;
    // One run at a time: the decoder state is the process's. A second run started
    // from a handler in the middle of the first would corrupt it, so it is refused.
    if (Shared().RunInProgress.exchange(true)) return;
    Shared().ActiveComponent = this;
    try {
        platform::File archive;
        platform::File output;
        ExtractArchive(archive, output);
    } catch (...) {
        // The run's own guards report what matters; nothing may reach the owner.
    }
    Shared().RunInProgress = false;
}

void TUnBase::ExtractArchive(platform::File&, platform::File&) {}

bool TUnBase::WriteOutput(platform::File& output, const std::uint8_t* buffer, std::int32_t& count) {
    return WriteWhole(output, buffer, count);
}

} // namespace mx::archive
