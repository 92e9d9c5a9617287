#include "archive/UnZIP.h"

#include "archive/SharedState.h"
#include "platform/PathParts.h"

namespace mx::archive {

TUnZIP::TUnZIP() = default;
TUnZIP::~TUnZIP() = default;

void TUnZIP::ReportError(const std::string& FN, const std::string& MsgEx, const std::string& VolumeID,
                         std::int32_t ECode) {
    // Writing an empty ArchiveFile clears the active component; with none active
    // there is no cancel request to honour.
    const TUnBase* active = Shared().ActiveComponent;
    bool cancelled = active != nullptr && active->CancelRequested;
    if (!cancelled && OnError) OnError(this, platform::FilePart(FN), MsgEx, VolumeID, ECode);
}

void TUnZIP::NotifyProgress(std::uint8_t percent) {
    if (OnProgress) OnProgress(this, percent);
    PumpMessages();
}

} // namespace mx::archive
