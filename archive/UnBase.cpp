#include "archive/UnBase.h"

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
    if (Shared().RunInProgress) return;
    Shared().RunInProgress = true;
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
    if (DiscardOutput) return true; // a test run: the bytes only feed the CRC
    std::size_t written = 0;
    CheckIo(output.Write(buffer, static_cast<std::size_t>(count), written));
    bool complete = static_cast<std::int32_t>(written) == count;
    count = static_cast<std::int32_t>(written);
    return complete;
}

} // namespace mx::archive
