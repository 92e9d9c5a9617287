#pragma once
// ZIP extraction: the component the wizard owns.
#include <cstdint>
#include <string>

#include "archive/UnBase.h"

namespace mx::archive {

class TUnZIP : public TUnBase {
public:
    TUnZIP();
    ~TUnZIP() override;

    // A per-entry verdict that interrupts nothing: OnError only, with the name
    // part of FN, and silent once a cancel was requested.
    void ReportError(const std::string& FN, const std::string& MsgEx, const std::string& VolumeID, std::int32_t ECode);
    // The progress target of a run: OnProgress, then the owner's message loop.
    void NotifyProgress(std::uint8_t percent);
};

// The text after the last "\" or drive colon.
std::string NamePart(const std::string& path);

} // namespace mx::archive
