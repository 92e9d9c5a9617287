#pragma once
// Base of the extraction components: the run entry point and the state the
// decoders read for the entry in hand.
#include <cstdint>

#include "archive/ZipCommon.h"

namespace mx::archive {

class TUnBase : public TZipCommon {
public:
    TUnBase();
    ~TUnBase() override;

    TProgressMode ProgressMode = byArchive;
    TCpuType CpuType = cptAuto; // kept for stored forms; it only matters to the reset below
    TEntryRecord CurrentEntry{};
    std::int32_t& ArchiveLeft = Counters.ArchiveLeft; // packed bytes of the run still to read

    // Runs one extraction. Returns when the run is over and never raises: the
    // owner learns of failures through the events only.
    void ExtractFiles();
    virtual void ExtractArchive(platform::File& archive, platform::File& output);

    // The decoders' output writer. Sets count to the bytes written and tells
    // whether all were; a failure of the file layer raises EInOutError.
    bool WriteOutput(platform::File& output, const std::uint8_t* buffer, std::int32_t& count);
};

} // namespace mx::archive
